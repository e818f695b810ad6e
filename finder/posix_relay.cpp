#include "posix_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string_view>
#include <system_error>

#include "posix_signals.h"
#include "reply_relay.h"

namespace kav {

namespace {

class TerminalPorts final : public ReplyPorts {
 public:
  TerminalPorts(int from_user, int to_picker, int wake)
      : from_user_(from_user), to_picker_(to_picker), wake_(wake) {}

  long read(char* into, std::size_t room) override {
    for (;;) {
      pollfd ready[2] = {{wake_, POLLIN, 0}, {from_user_, POLLIN, 0}};
      if (::poll(ready, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      if (ready[0].revents != 0) return -1;
      if (ready[1].revents == 0) continue;
      const ssize_t got = ::read(from_user_, into, room);
      if (got >= 0) return static_cast<long>(got);
      if (errno == EINTR || errno == EAGAIN) continue;
      // A terminal hung up, or one we may no longer read: its end.
      return 0;
    }
  }

  bool hand_on(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t wrote = ::write(to_picker_, bytes.data(), bytes.size());
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) return false;  // the picker has gone
      bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
  }

  bool wait_for_entries(std::size_t entries) override {
    (void)entries;  // the list streams: the picker waits on it by itself
    return !stopped(0);
  }

  bool taken() override {
    // Until the picker has read the line, then the moment it may take to
    // end on it.
    int unread = 0;
    while (::ioctl(to_picker_, FIONREAD, &unread) == 0 && unread > 0) {
      if (stopped(2)) return false;
    }
    return !stopped(static_cast<int>(kPickerEndsWithin.count()));
  }

 private:
  // Whether the relay is told to stop within `ms` milliseconds.
  bool stopped(int ms) const {
    pollfd wake{wake_, POLLIN, 0};
    return ::poll(&wake, 1, ms) > 0;
  }

  const int from_user_;
  const int to_picker_;
  const int wake_;
};

// A pipe whose ends are both closed on exec. Returns false when none can
// be had.
bool make_pipe(int (&ends)[2]) {
  if (::pipe(ends) != 0) return false;
  for (const int end : ends) ::fcntl(end, F_SETFD, FD_CLOEXEC);
  return true;
}

}  // namespace

PosixReplyRelay::~PosixReplyRelay() { stop(); }

int PosixReplyRelay::start(int from_user) {
  int replies[2];
  if (!make_pipe(replies)) return -1;
  if (!make_pipe(wake_)) {
    ::close(replies[0]);
    ::close(replies[1]);
    wake_[0] = wake_[1] = -1;
    return -1;
  }
  to_picker_ = replies[1];
  try {
    // Every signal held, so that the thread never runs a handler.
    const AllSignalsHeld held;
    thread_ = std::thread([this, from_user, to = to_picker_, wake = wake_[0]] {
      TerminalPorts ports(from_user, to, wake);
      try {
        left_ = relay_replies(ports, RelayRules{true, false, false}) == RelayEnd::left;
      } catch (const std::bad_alloc&) {
        // No room for a line: leave rather than hand on half of it.
        left_ = ports.hand_on(kLeaveReply);
      }
    });
  } catch (const std::system_error&) {
    ::close(replies[0]);
    stop();
    return -1;
  }
  return replies[0];
}

void PosixReplyRelay::stop() {
  if (thread_.joinable()) {
    (void)!::write(wake_[1], "", 1);
    thread_.join();
  }
  for (int* fd : {&wake_[0], &wake_[1], &to_picker_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

}  // namespace kav
