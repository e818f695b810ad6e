/*
 * Ignores two signals and fills closed standard descriptors, so it must run before other files are
 * opened.
 */
#include "process_guard.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#endif

namespace kav {

void keep_faults_harmless() {
#ifndef _WIN32
  (void)std::signal(SIGPIPE, SIG_IGN);
  (void)std::signal(SIGXFSZ, SIG_IGN);
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1) {
      // This takes the lowest free descriptor, normally fd itself, which then stays open.
      const int null = ::open("/dev/null", O_RDWR);
      if (null >= 0 && null != fd) {
        ::dup2(null, fd);
        ::close(null);
      }
    }
  }
#endif
}

}  // namespace kav
