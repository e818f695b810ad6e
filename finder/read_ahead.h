#ifndef KAV_FINDER_READ_AHEAD_H_
#define KAV_FINDER_READ_AHEAD_H_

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
/// directories are kept; the walk's own sink then gets them.
class ReadAhead final : public Lister {
 public:
  /// `make` gives each worker its lister. `workers`: how many (at least 1).
  ReadAhead(const std::function<std::unique_ptr<Lister>()>& make, int workers);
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
  std::unique_ptr<Lister> own_;  // for what the walk reads itself
  std::vector<std::unique_ptr<Lister>> listers_;
  std::vector<std::thread> workers_;
};

}  // namespace kav

#endif  // KAV_FINDER_READ_AHEAD_H_
