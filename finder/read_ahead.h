#ifndef KAV_FINDER_READ_AHEAD_H_
#define KAV_FINDER_READ_AHEAD_H_

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "lister.h"

namespace kav {

/// What a walk gives its readers to do: its directories, numbered from 0
/// in the order it takes them, each read into a slot of its own.
class ReadJob {
 public:
  virtual ~ReadJob() = default;

  /// Reads directory `index` with `lister`, as reader `reader` (0: the
  /// walk's own thread; 1 and on: the workers). Throws nothing: what
  /// fails (memory running out) the slot says, for the walk to take up.
  virtual void read(std::size_t index, Lister& lister, std::size_t reader) noexcept = 0;
};

class HandOff;

/// Threads that read a walk's directories ahead of it, each with a lister
/// of its own: the kernel reads different directories side by side, so a
/// walk that spends its time waiting on the file system goes faster by as
/// many readers as there are cores for them. A walk hands them its work
/// through a HandOff; between walks they sleep.
class ReadAhead {
 public:
  /// The most workers that help, whatever the cores.
  static constexpr int kMostWorkers = 14;

  /// `make` gives each worker its lister (called here, on this thread).
  /// `workers`: how many are wanted. The threads start in the background,
  /// the first making the others, so that the walk's first directory
  /// waits for none of them; as many as can be made start (a thread that
  /// cannot be made, for want of processes or memory, means fewer), none
  /// at worst, and the walk then reads everything itself. With
  /// `walk_reads` false the walk's own thread reads nothing while there is
  /// a worker, so that no read can hold it up (completion, whose answer
  /// has a deadline). The first `narrow` directories are read one at a
  /// time, each once the walk comes to it, so that a walk that stops soon
  /// reads nothing it does not need.
  ReadAhead(const std::function<std::unique_ptr<Lister>()>& make, int workers, bool walk_reads = true,
            std::size_t narrow = 0);

  /// Ends the workers. One still inside a read (a read that hangs, given
  /// up at a deadline) is left to end by itself: what it uses it owns.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  /// How many workers were asked for (some may not have started).
  int workers() const { return workers_; }
  bool walk_reads() const { return walk_reads_; }
  std::size_t narrow() const { return narrow_; }

  struct Pool;  // what the workers share, theirs as much as this object's

 private:
  friend class HandOff;
  std::shared_ptr<Pool> pool_;
  const int workers_;
  const bool walk_reads_;
  const std::size_t narrow_;
};

/// One walk's hand-off between its own thread and the readers. Readers
/// claim the next directory by an atomic index, among those published and
/// within a window of slots past the last one taken, and read it into its
/// slot; the walk takes the directories in order, and waits only on a
/// slot that is not read yet. A directory no reader has claimed when the
/// walk comes to it the walk reads itself.
class HandOff {
 public:
  /// `readers` may be null (no workers): the walk then reads everything
  /// with `own`. `slots`: the most directories read and not yet taken.
  HandOff(ReadAhead* readers, std::shared_ptr<ReadJob> job, Lister& own, std::size_t slots);

  /// Ends the hand-off, waiting for every read under way unless it was
  /// abandoned.
  ~HandOff();
  HandOff(const HandOff&) = delete;
  HandOff& operator=(const HandOff&) = delete;

  std::size_t slots() const;

  /// Directories below `count` may be read (it only grows).
  void publish(std::size_t count);

  /// Waits until directory `index` (published, and the one after the last
  /// taken) is read, reading it itself when no reader has claimed it and
  /// the walk may. While it waits, `keep_waiting` is asked every few
  /// milliseconds; when it says no, returns false at once.
  bool take(std::size_t index, const std::function<bool()>& keep_waiting);

  /// The slot of `index`, taken, may be used again.
  void release(std::size_t index);

  /// Ends the hand-off now: what is being read is left to end by itself.
  void abandon();

  /// Ends the hand-off, once no read of it is under way.
  void withdraw();

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::shared_ptr<ReadAhead::Pool> pool_;
  Lister& own_;
  bool walk_reads_ = true;
  bool ended_ = false;
};

/// How many workers help a walk on `cpus` CPUs: none on one, where the
/// walk has the CPU to itself, else one for each, up to kMostWorkers.
inline int read_ahead_workers(int cpus) { return cpus <= 1 ? 0 : std::min(cpus, ReadAhead::kMostWorkers); }

}  // namespace kav

#endif  // KAV_FINDER_READ_AHEAD_H_
