// The floor for a walk of the directories below the current one: each
// directory opened once, relative to its parent's descriptor, read with
// getdents64 into a buffer, and closed; nothing else (no order, no names
// kept, no matching). Run on THREADS threads taking directories from one
// queue, newest first. Prints how many directories it read. Linux only.
// Usage: getdents_floor THREADS

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A directory still holding children to be opened from it.
struct Parent {
  int fd;
  std::atomic<long> waiting;
};

struct Work {
  std::shared_ptr<Parent> parent;  // null: the current directory
  std::string name;
};

struct Shared {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Work> queue;
  long busy = 0;
  std::atomic<long> read_count{0};
};

void release(const std::shared_ptr<Parent>& parent) {
  if (parent && parent->waiting.fetch_sub(1) == 1) ::close(parent->fd);
}

void walk_one(Shared& shared, const Work& work, std::vector<Work>& found) {
  const int from = work.parent ? work.parent->fd : AT_FDCWD;
  const int fd = ::openat(from, work.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  release(work.parent);
  if (fd < 0) {
    if (errno == EMFILE || errno == ENFILE) std::fprintf(stderr, "getdents_floor: out of descriptors\n");
    return;
  }
  ++shared.read_count;
  auto self = std::make_shared<Parent>();
  self->fd = fd;
  self->waiting = 1;  // held until its listing is done
  alignas(8) char buffer[32 * 1024];
  for (;;) {
    const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (name[0] == '.') continue;
      if (entry->d_type != DT_DIR) continue;
      ++self->waiting;
      found.push_back(Work{self, name});
    }
  }
  release(self);
}

void worker(Shared& shared) {
  std::vector<Work> found;
  std::unique_lock<std::mutex> hold(shared.mutex);
  std::deque<Work>& queue = shared.queue;
  for (;;) {
    shared.wake.wait(hold, [&] { return !queue.empty() || shared.busy == 0; });
    if (queue.empty()) return;
    // A few at a time, so that the queue's lock is not the bound.
    std::vector<Work> run;
    // The newest first: so few parents wait on their children at once
    // that their descriptors never run out, whatever the tree's width.
    for (int i = 0; i < 16 && !queue.empty(); ++i) {
      run.push_back(std::move(queue.back()));
      queue.pop_back();
    }
    ++shared.busy;
    hold.unlock();
    for (const Work& work : run) walk_one(shared, work, found);
    hold.lock();
    --shared.busy;
    for (Work& work : found) queue.push_back(std::move(work));
    found.clear();
    if (!queue.empty() || shared.busy == 0) shared.wake.notify_all();
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : 1;
  Shared shared;
  shared.queue.push_back(Work{nullptr, "."});
  std::vector<std::thread> pool;
  for (int i = 1; i < threads; ++i) pool.emplace_back([&shared] { worker(shared); });
  worker(shared);
  for (std::thread& thread : pool) thread.join();
  std::printf("%ld\n", shared.read_count.load());
  return 0;
}
