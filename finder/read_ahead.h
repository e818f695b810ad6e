#ifndef KAV_FINDER_READ_AHEAD_H_
#define KAV_FINDER_READ_AHEAD_H_

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "lister.h"

namespace kav {

/// A lister that reads the directories the walk has announced on worker
/// threads, ahead of the walk, each worker with a lister of its own, and
/// hands each listing over when the walk asks for it, in the walk's order.
/// The kernel reads different directories side by side, so a walk that
/// spends its time waiting on the file system goes faster by as many
/// workers as there are cores for them.
///
/// Only the names the walk wants (as its sink says; asked on the workers,
/// so wanted() must be safe to call from any thread) and that are
/// directories are kept; the walk's own sink then gets them, after the
/// directory's identity when the lister told it (on the walk's thread:
/// where it is declined, the sink gets no names).
class ReadAhead final : public Lister {
 public:
  /// The most workers that help: past it the walk itself is the bound.
  static constexpr int kMostWorkers = 8;

  /// `make` gives each worker its lister. `workers`: how many are wanted;
  /// as many as can be made start (a thread that cannot be made, for want
  /// of processes or memory, means fewer), none at worst, and the walk
  /// then reads everything itself. The first `alone` directories the walk
  /// reads by itself, so that a walk that stops soon reads nothing ahead
  /// that it does not need.
  ReadAhead(const std::function<std::unique_ptr<Lister>()>& make, int workers, std::size_t alone = 0);

  /// How many workers started.
  int workers() const { return static_cast<int>(workers_.size()); }
  ~ReadAhead() override;
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  void announce(const std::vector<std::string_view>& path, EntrySink& sink) override;
  bool list(const std::vector<std::string_view>& path, EntrySink& sink) override;
  void withdraw() override;

 private:
  struct Listing {
    std::vector<std::string> path;
    EntrySink* sink = nullptr;
    std::vector<std::string> names;  // its wanted directories
    DirectoryId id;                  // as the lister told it,
    bool known = false;              // if it did
    bool readable = false;
    bool taken = false;  // a worker, or the walk, is reading it
    bool done = false;
    bool failed = false;  // memory ran out while it was read
  };
  static void read(Lister& lister, Listing& listing);
  void work(Lister& lister);

  std::mutex mutex_;
  std::condition_variable wake_workers_;
  std::condition_variable wake_walk_;
  std::deque<Listing> queue_;  // announced and not yet listed, in order
  std::size_t first_ = 0;      // the number of queue_.front()
  std::size_t next_ = 0;       // the first one no worker has taken
  bool stopping_ = false;
  bool walk_waits_ = false;      // for a listing a worker is reading
  const std::size_t alone_;      // how many the walk reads alone
  std::size_t listed_ = 0;       // how many it has listed
  std::unique_ptr<Lister> own_;  // for what the walk reads itself
  std::vector<std::unique_ptr<Lister>> listers_;
  std::vector<std::thread> workers_;
};

/// How many workers help a walk on `cpus` CPUs: none on one, where the
/// walk has the CPU to itself, else one for each, up to kMostWorkers.
inline int read_ahead_workers(int cpus) { return cpus <= 1 ? 0 : std::min(cpus, ReadAhead::kMostWorkers); }

}  // namespace kav

#endif  // KAV_FINDER_READ_AHEAD_H_
