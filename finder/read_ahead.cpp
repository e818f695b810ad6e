#include "read_ahead.h"

#include <chrono>
#include <system_error>
#include <utility>

namespace kav {

namespace {

// How long the walk waits at a time for a slot before it asks whether to
// go on waiting.
constexpr std::chrono::milliseconds kWaitStep{5};

// How many times the walk looks again, giving up the CPU in between,
// before it sleeps: a read often ends within microseconds.
constexpr int kSpins = 64;

// The same for a reader that finds nothing to claim: the walk publishes
// more as soon as it takes the next directory.
constexpr int kReaderSpins = 8;

}  // namespace

struct HandOff::State {
  State(std::shared_ptr<ReadJob> read_job, std::size_t slot_count, std::size_t narrow_to)
      : job(std::move(read_job)),
        slots(slot_count),
        narrow(narrow_to),
        done(std::make_unique<std::atomic<std::size_t>[]>(slot_count)) {
    for (std::size_t i = 0; i < slots; ++i) done[i].store(0, std::memory_order_relaxed);
  }

  // Whether a reader may claim directory `n`: published, and its slot free
  // (or, among the first `narrow`, the walk's next).
  bool claimable(std::size_t n) const {
    return n < published.load() && n < consumed.load() + (n < narrow ? 1 : slots);
  }

  const std::shared_ptr<ReadJob> job;
  const std::size_t slots;
  const std::size_t narrow;
  // For each slot, 1 + the number of the directory read into it last.
  const std::unique_ptr<std::atomic<std::size_t>[]> done;
  std::atomic<std::size_t> published{0};
  std::atomic<std::size_t> next{0};      // the first directory nobody has claimed
  std::atomic<std::size_t> consumed{0};  // the first one the walk has not taken
  std::atomic<bool> stopping{false};
  std::atomic<int> sleeping{0};  // readers asleep for want of work
  std::atomic<int> busy{0};      // readers that may be inside a read
  std::atomic<bool> walk_waits{false};
  std::mutex mutex;
  std::condition_variable wake_readers;
  std::condition_variable wake_walk;
};

struct ReadAhead::Pool {
  std::mutex mutex;
  std::condition_variable wake;     // the workers: a walk, or the end
  std::condition_variable started;  // the end: every thread is made
  std::shared_ptr<HandOff::State> current;
  std::uint64_t generation = 0;  // of `current`
  bool closing = false;
  bool starting = true;  // the first worker is still making the others
  std::atomic<int> made{0};
  std::vector<std::unique_ptr<Lister>> listers;
  std::vector<std::thread> threads;  // worker k is threads[k]
  std::unique_ptr<std::atomic<bool>[]> in_read;
};

namespace {

void end_busy(HandOff::State& state) {
  state.busy.fetch_sub(1);
  if (state.walk_waits.load()) {
    const std::lock_guard<std::mutex> hold(state.mutex);
    state.wake_walk.notify_all();
  }
}

// Reads what can be claimed of one walk's directories until it ends.
void serve(HandOff::State& state, Lister& lister, std::size_t reader, std::atomic<bool>& in_read) {
  for (;;) {
    in_read.store(true);
    state.busy.fetch_add(1);
    if (state.stopping.load()) {
      end_busy(state);
      in_read.store(false);
      return;
    }
    std::size_t n = state.next.load();
    bool claimed = false;
    while (!claimed && state.claimable(n)) claimed = state.next.compare_exchange_weak(n, n + 1);
    if (claimed) {
      state.job->read(n, lister, reader);
      state.done[n % state.slots].store(n + 1, std::memory_order_release);
    }
    end_busy(state);
    in_read.store(false);
    if (claimed) continue;
    bool more = false;
    for (int spin = 0; spin < kReaderSpins && !more; ++spin) {
      std::this_thread::yield();
      more = state.stopping.load() || state.claimable(state.next.load());
    }
    if (more) continue;
    state.sleeping.fetch_add(1);
    {
      std::unique_lock<std::mutex> hold(state.mutex);
      state.wake_readers.wait(
          hold, [&state] { return state.stopping.load() || state.claimable(state.next.load()); });
    }
    state.sleeping.fetch_sub(1);
  }
}

void work(const std::shared_ptr<ReadAhead::Pool>& pool, std::size_t k);

}  // namespace

namespace {

void work(const std::shared_ptr<ReadAhead::Pool>& pool, std::size_t k) {
  try {
    Lister& lister = *pool->listers[k];
    std::uint64_t served = 0;
    for (;;) {
      std::shared_ptr<HandOff::State> state;
      {
        std::unique_lock<std::mutex> hold(pool->mutex);
        pool->wake.wait(hold, [&] { return pool->closing || (pool->current && pool->generation != served); });
        if (pool->closing) return;
        state = pool->current;
        served = pool->generation;
      }
      serve(*state, lister, k + 1, pool->in_read[k]);
    }
  } catch (...) {
    // A lock that fails: this worker ends, and the walk reads what it
    // would have.
    pool->in_read[k].store(false);
  }
}

// The first worker: makes the others, then works.
void start(const std::shared_ptr<ReadAhead::Pool>& pool, int workers) {
  for (int k = 1; k < workers; ++k) {
    try {
      const std::lock_guard<std::mutex> hold(pool->mutex);
      if (pool->closing) break;
      pool->threads.emplace_back(work, pool, static_cast<std::size_t>(k));
      pool->made.fetch_add(1);
    } catch (...) {
      // No thread to be had (RLIMIT_NPROC, a cgroup's pids.max, no room
      // for a stack): the walk goes on with those there are.
      break;
    }
  }
  try {
    const std::lock_guard<std::mutex> hold(pool->mutex);
    pool->starting = false;
    pool->started.notify_all();
  } catch (...) {
    return;
  }
  work(pool, 0);
}

}  // namespace

ReadAhead::ReadAhead(const std::function<std::unique_ptr<Lister>()>& make, int workers, bool walk_reads,
                     std::size_t narrow)
    : pool_(std::make_shared<Pool>()),
      workers_(std::max(workers, 0)),
      walk_reads_(walk_reads),
      narrow_(narrow) {
  pool_->in_read = std::make_unique<std::atomic<bool>[]>(static_cast<std::size_t>(std::max(workers_, 1)));
  for (int k = 0; k < workers_; ++k) {
    pool_->in_read[k].store(false);
    pool_->listers.push_back(make());
  }
  pool_->threads.reserve(static_cast<std::size_t>(workers_));
  if (workers_ == 0) {
    pool_->starting = false;
    return;
  }
  try {
    const std::lock_guard<std::mutex> hold(pool_->mutex);
    pool_->threads.emplace_back(start, pool_, workers_);
    pool_->made.fetch_add(1);
  } catch (const std::system_error&) {
    pool_->starting = false;
  }
}

ReadAhead::~ReadAhead() {
  std::vector<std::thread> threads;
  {
    std::unique_lock<std::mutex> hold(pool_->mutex);
    pool_->closing = true;
    pool_->wake.notify_all();
    pool_->started.wait(hold, [this] { return !pool_->starting; });
    threads = std::move(pool_->threads);
  }
  for (std::size_t k = 0; k < threads.size(); ++k) {
    if (pool_->in_read[k].load()) {
      threads[k].detach();
    } else {
      threads[k].join();
    }
  }
}

HandOff::HandOff(ReadAhead* readers, std::shared_ptr<ReadJob> job, Lister& own, std::size_t slots)
    : state_(std::make_shared<State>(std::move(job), std::max<std::size_t>(slots, 1),
                                     readers != nullptr ? readers->narrow() : 0)),
      own_(own) {
  if (readers == nullptr || readers->workers() == 0) return;
  pool_ = readers->pool_;
  walk_reads_ = readers->walk_reads();
  const std::lock_guard<std::mutex> hold(pool_->mutex);
  pool_->current = state_;
  ++pool_->generation;
  pool_->wake.notify_all();
}

HandOff::~HandOff() {
  if (!ended_) withdraw();
}

std::size_t HandOff::slots() const { return state_->slots; }

void HandOff::publish(std::size_t count) {
  State& state = *state_;
  state.published.store(count);
  if (state.sleeping.load() > 0) {
    const std::lock_guard<std::mutex> hold(state.mutex);
    state.wake_readers.notify_all();
  }
}

bool HandOff::take(std::size_t index, const std::function<bool()>& keep_waiting) {
  State& state = *state_;
  std::atomic<std::size_t>& done = state.done[index % state.slots];
  if (done.load(std::memory_order_acquire) == index + 1) return true;
  // The walk reads what nobody has claimed, unless it must not; and when
  // no worker could be made, it must after all.
  const auto may_read = [this] {
    return walk_reads_ || !pool_ || (pool_->made.load() == 0 && [this] {
             const std::lock_guard<std::mutex> hold(pool_->mutex);
             return !pool_->starting;
           }());
  };
  for (int spin = 0;; ++spin) {
    if (spin == 0 || spin == kSpins) {
      std::size_t expected = index;
      if (may_read() && state.next.compare_exchange_strong(expected, index + 1)) {
        state.job->read(index, own_, 0);
        done.store(index + 1, std::memory_order_release);
        return true;
      }
    }
    if (done.load(std::memory_order_acquire) == index + 1) return true;
    if (spin >= kSpins) break;
    std::this_thread::yield();
  }
  for (;;) {
    state.walk_waits.store(true);
    {
      std::unique_lock<std::mutex> hold(state.mutex);
      if (done.load(std::memory_order_acquire) != index + 1) state.wake_walk.wait_for(hold, kWaitStep);
    }
    state.walk_waits.store(false);
    if (done.load(std::memory_order_acquire) == index + 1) return true;
    if (keep_waiting && !keep_waiting()) return false;
    std::size_t expected = index;
    if (may_read() && state.next.compare_exchange_strong(expected, index + 1)) {
      state.job->read(index, own_, 0);
      done.store(index + 1, std::memory_order_release);
      return true;
    }
  }
}

void HandOff::release(std::size_t index) {
  State& state = *state_;
  state.consumed.store(index + 1);
  if (state.sleeping.load() > 0) {
    const std::lock_guard<std::mutex> hold(state.mutex);
    state.wake_readers.notify_one();
  }
}

void HandOff::abandon() {
  if (ended_) return;
  ended_ = true;
  State& state = *state_;
  state.stopping.store(true);
  {
    const std::lock_guard<std::mutex> hold(state.mutex);
    state.wake_readers.notify_all();
  }
  if (pool_) {
    const std::lock_guard<std::mutex> hold(pool_->mutex);
    if (pool_->current == state_) pool_->current.reset();
  }
}

void HandOff::withdraw() {
  if (ended_) return;
  abandon();
  // What a reader has claimed is waited for: a walk ends only once
  // nothing is read for it.
  State& state = *state_;
  while (state.busy.load() != 0) {
    state.walk_waits.store(true);
    std::unique_lock<std::mutex> hold(state.mutex);
    if (state.busy.load() != 0) state.wake_walk.wait_for(hold, kWaitStep);
  }
  state.walk_waits.store(false);
}

}  // namespace kav
