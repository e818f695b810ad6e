// A walk that takes its time, for the tests that watch what a long search
// shows on a terminal: loaded into kav_choose with LD_PRELOAD, it makes
// every read of a directory's entries wait KAV_TEST_READ_DELAY_MS
// milliseconds (10 when unset) before the real one.

#include <dirent.h>
#include <dlfcn.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

extern "C" ssize_t getdents64(int fd, void* buffer, size_t size) {
  using Real = ssize_t (*)(int, void*, size_t);
  // Looked up on every call: nothing of this file runs before main.
  const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "getdents64"));
  const char* delay = std::getenv("KAV_TEST_READ_DELAY_MS");
  const long ms = delay != nullptr ? std::atol(delay) : 10;
  timespec wait{ms / 1000, (ms % 1000) * 1000000};
  while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
  return real(fd, buffer, size);
}
