#include "read_ahead.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace kav {

namespace {

// A worker takes this many directories at a time that follow one another,
// so that they share their parents and its lister opens each once.
constexpr std::size_t kRun = 8;

// Keeps what a worker's lister finds, for the walk's sink to get later.
class Keep : public EntrySink {
 public:
  Keep(EntrySink& walk, std::vector<std::string>& names, DirectoryId& id, bool& known)
      : walk_(walk), names_(names), id_(id), known_(known) {}
  bool wanted(std::string_view name) override { return walk_.wanted(name); }
  bool entering(const DirectoryId& id) override {
    id_ = id;
    known_ = true;
    return true;
  }
  void directory(std::string_view name) override { names_.emplace_back(name); }

 private:
  EntrySink& walk_;
  std::vector<std::string>& names_;
  DirectoryId& id_;
  bool& known_;
};

bool same_path(const std::vector<std::string>& kept, const std::vector<std::string_view>& path) {
  if (kept.size() != path.size()) return false;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (kept[i] != path[i]) return false;
  }
  return true;
}

}  // namespace

ReadAhead::ReadAhead(const std::function<std::unique_ptr<Lister>()>& make, int workers, std::size_t alone)
    : alone_(alone), own_(make()) {
  listers_.reserve(static_cast<std::size_t>(std::max(workers, 0)));
  workers_.reserve(static_cast<std::size_t>(std::max(workers, 0)));
  for (int i = 0; i < workers; ++i) {
    listers_.push_back(make());
    Lister& lister = *listers_.back();
    try {
      workers_.emplace_back([this, &lister] { work(lister); });
    } catch (const std::system_error&) {
      // No thread to be had (RLIMIT_NPROC, a cgroup's pids.max): the walk
      // goes on with those there are.
      listers_.pop_back();
      break;
    }
  }
}

ReadAhead::~ReadAhead() {
  {
    const std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
  }
  wake_workers_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void ReadAhead::read(Lister& lister, Listing& listing) {
  std::vector<std::string_view> path(listing.path.begin(), listing.path.end());
  Keep keep(*listing.sink, listing.names, listing.id, listing.known);
  try {
    listing.readable = lister.list(path, keep);
  } catch (const std::bad_alloc&) {
    listing.failed = true;
  }
}

void ReadAhead::work(Lister& lister) {
  std::unique_lock<std::mutex> hold(mutex_);
  for (;;) {
    wake_workers_.wait(hold, [this] { return stopping_ || next_ < first_ + queue_.size(); });
    if (stopping_) return;
    // A run of directories that follow one another; the queue only grows
    // at its end and loses its front, and the front is never one that a
    // worker has taken but not done, so these stay where they are.
    const std::size_t from = next_;
    const std::size_t to = std::min(first_ + queue_.size(), from + kRun);
    std::vector<Listing*> run;
    for (std::size_t at = from; at < to; ++at) {
      Listing& listing = queue_[at - first_];
      if (listing.taken) continue;
      listing.taken = true;
      run.push_back(&listing);
    }
    next_ = to;
    hold.unlock();
    for (Listing* listing : run) read(lister, *listing);
    hold.lock();
    for (Listing* listing : run) listing->done = true;
    if (walk_waits_) wake_walk_.notify_all();
  }
}

void ReadAhead::announce(const std::vector<std::string_view>& path, EntrySink& sink) {
  bool wake = false;
  {
    const std::lock_guard<std::mutex> hold(mutex_);
    // The first ones the walk reads alone; it lists those it did not
    // announce itself.
    if (listed_ < alone_) return;
    queue_.emplace_back();
    queue_.back().path.assign(path.begin(), path.end());
    queue_.back().sink = &sink;
    // A worker is woken for a whole run, not for each directory.
    wake = (first_ + queue_.size() - next_) % kRun == 0;
  }
  if (wake) wake_workers_.notify_one();
}

void ReadAhead::withdraw() {
  std::unique_lock<std::mutex> hold(mutex_);
  // What no worker has taken is never read; what one has is waited for.
  for (Listing& listing : queue_) {
    if (!listing.taken) listing.taken = listing.done = true;
  }
  next_ = first_ + queue_.size();
  walk_waits_ = true;
  wake_walk_.wait(hold, [this] {
    return std::all_of(queue_.begin(), queue_.end(), [](const Listing& listing) { return listing.done; });
  });
  walk_waits_ = false;
  first_ += queue_.size();
  next_ = first_;
  queue_.clear();
}

bool ReadAhead::list(const std::vector<std::string_view>& path, EntrySink& sink) {
  std::unique_lock<std::mutex> hold(mutex_);
  ++listed_;
  if (queue_.empty() || !same_path(queue_.front().path, path)) {
    hold.unlock();
    return own_->list(path, sink);
  }
  Listing& listing = queue_.front();
  if (!listing.taken) {
    // No worker has come to it yet: the walk reads it itself.
    listing.taken = true;
    if (next_ == first_) ++next_;
    hold.unlock();
    read(*own_, listing);
    hold.lock();
    listing.done = true;
  }
  walk_waits_ = true;
  wake_walk_.wait(hold, [&listing] { return listing.done; });
  walk_waits_ = false;
  Listing taken = std::move(listing);
  queue_.pop_front();
  ++first_;
  if (next_ < first_) next_ = first_;
  hold.unlock();
  if (taken.failed) throw std::bad_alloc();
  if (taken.known && !sink.entering(taken.id)) return taken.readable;
  for (const std::string& name : taken.names) sink.directory(name);
  return taken.readable;
}

}  // namespace kav
