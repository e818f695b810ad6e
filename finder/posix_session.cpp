#include "posix_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include "picker_handoff.h"

namespace kav {

namespace {

constexpr std::array<int, 4> kEndSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::size_t kPathRoom = 4096;

// What a signal handler must remove: kept where it can read it without
// allocating. Plain data in static storage, so nothing is constructed.
struct Leftovers {
  volatile std::sig_atomic_t armed;
  volatile pid_t picker;
  char directory[kPathRoom];
  char list[kPathRoom + 32];
  char selection[kPathRoom + 32];
};
Leftovers leftovers;

extern "C" void end_on_signal(int signal) {
  if (leftovers.armed != 0) {
    const pid_t picker = leftovers.picker;
    if (picker > 0) {
      ::kill(picker, SIGKILL);
      ::waitpid(picker, nullptr, 0);
    }
    ::unlink(leftovers.list);
    ::unlink(leftovers.selection);
    ::rmdir(leftovers.directory);
  }
  ::_exit(128 + signal);
}

// While one of these lives, the ending signals wait, so that a handler
// never sees the leftovers half recorded.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kEndSignals) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_{};
};

std::string reason(int error) { return std::strerror(error); }

bool copy_path(const std::string& path, char* to, std::size_t room) {
  if (path.size() + 1 > room) return false;
  std::memcpy(to, path.c_str(), path.size() + 1);
  return true;
}

// Beyond this the walk waits for the picker to read, so that a listing the
// user is not paging through does not pile up in memory.
constexpr std::size_t kMostPending = std::size_t{8} << 20;
constexpr auto kLookEvery = std::chrono::milliseconds(5);

}  // namespace

void handle_signals() {
  struct sigaction action {};
  action.sa_handler = end_on_signal;
  sigemptyset(&action.sa_mask);
  for (const int signal : kEndSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kEndSignals) {
    struct sigaction before {};
    // A signal ignored from the start (a command run in the background)
    // stays ignored.
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
  (void)std::signal(SIGPIPE, SIG_IGN);
  (void)std::signal(SIGTSTP, SIG_IGN);
}

AllSignalsHeld::AllSignalsHeld() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before_);
}

AllSignalsHeld::~AllSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

PosixSession::PosixSession(std::string picker, int dialogue, std::string tmpdir)
    : picker_(std::move(picker)), dialogue_(dialogue), tmpdir_(std::move(tmpdir)) {}

PosixSession::~PosixSession() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    wait_picker();
  }
  if (list_ >= 0) ::close(list_);
  remove_private_dir();
}

bool PosixSession::begin(std::string* error) {
  if (picker_.empty()) {
    picker_missing_ = true;
    *error = missing_picker_message("kav_picker", "kav_choose");
    return false;
  }
  {
    const SignalsHeld held;
    if (!copy_path(tmpdir_ + "/.kav.XXXXXX", leftovers.directory, kPathRoom)) {
      *error = "cannot make a temporary directory in " + tmpdir_ + ": " + reason(ENAMETOOLONG);
      return false;
    }
    if (::mkdtemp(leftovers.directory) == nullptr) {
      *error = "cannot make a temporary directory in " + tmpdir_ + ": " + reason(errno);
      return false;
    }
    directory_ = leftovers.directory;
    copy_path(directory_ + "/" + kListName, leftovers.list, sizeof leftovers.list);
    copy_path(directory_ + "/" + kSelectionName, leftovers.selection, sizeof leftovers.selection);
    leftovers.picker = 0;
    leftovers.armed = 1;
    if (::mkfifo(leftovers.list, 0600) != 0) {
      *error = "cannot make the list's pipe in " + tmpdir_ + ": " + reason(errno);
      return false;
    }
    if (!start_picker(error)) return false;
  }
  return open_list(error);
}

// Called with the ending signals held.
bool PosixSession::start_picker(std::string* error) {
  int report[2];
  if (::pipe(report) != 0) {
    *error = "cannot start kav_picker: " + reason(errno);
    return false;
  }
  ::fcntl(report[1], F_SETFD, FD_CLOEXEC);
  const pid_t pid = ::fork();
  if (pid < 0) {
    *error = "cannot start kav_picker: " + reason(errno);
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (pid == 0) {
    // The child must not run our handlers: it owns none of the leftovers.
    for (const int signal : kEndSignals) {
      struct sigaction now {};
      if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler == end_on_signal) {
        (void)std::signal(signal, SIG_DFL);
      }
    }
    (void)std::signal(SIGPIPE, SIG_DFL);
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kEndSignals) sigaddset(&held, signal);
    sigprocmask(SIG_UNBLOCK, &held, nullptr);
    // A core dump would land in the private directory and keep it.
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::close(report[0]);
    if (::chdir(directory_.c_str()) == 0 && (dialogue_ == 1 || ::dup2(dialogue_, 1) == 1)) {
      if (dialogue_ > 2) ::close(dialogue_);
      ::execl(picker_.c_str(), picker_.c_str(), static_cast<char*>(nullptr));
    }
    const int failure = errno;
    (void)!::write(report[1], &failure, sizeof failure);
    ::_exit(127);
  }
  ::close(report[1]);
  pid_ = pid;
  leftovers.picker = pid;
  int failure = 0;
  ssize_t got = 0;
  do {
    got = ::read(report[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    *error = "cannot run " + picker_ + ": " + reason(failure);
    return false;
  }
  return true;
}

bool PosixSession::open_list(std::string* error) {
  // Opening a pipe for writing waits for its reader; a picker that ended
  // before it opened the list must not leave us waiting, so the open is
  // tried without waiting until the picker is there or gone.
  for (;;) {
    list_ = ::open(leftovers.list, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (list_ >= 0) return true;
    if (errno == EINTR) continue;
    if (errno != ENXIO) {
      *error = "cannot open the list's pipe in " + tmpdir_ + ": " + reason(errno);
      broken_ = true;
      return false;
    }
    if (!picker_running()) return true;  // finish() says how it ended
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

bool PosixSession::picker_running() {
  if (ended_ || pid_ <= 0) return false;
  siginfo_t info{};
  // WNOWAIT: it is reaped only with the signals held, in wait_picker().
  if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
      info.si_pid == pid_) {
    ended_ = true;
  }
  return !ended_;
}

bool PosixSession::write(std::string_view bytes, std::string* error) {
  if (broken_) {
    *error = error_;
    return false;
  }
  if (ended_) return false;
  pending_.append(bytes);
  // The first page waits on every line, so until it is written each one
  // goes at once; later ones gather for a while.
  if (lines_written_ >= kPageSize && pending_.size() < kListPiece) return true;
  if (flush(false)) return true;
  if (broken_) *error = error_;
  return false;
}

bool PosixSession::keep_walking() {
  if (ended_ || broken_) return false;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_look_ < kLookEvery) return true;
  last_look_ = now;
  if (!picker_running()) return false;
  return pending_.empty() || flush(false);
}

bool PosixSession::flush(bool all) {
  std::size_t done = 0;
  bool result = true;
  while (done < pending_.size()) {
    const ssize_t wrote = ::write(list_, pending_.data() + done, pending_.size() - done);
    if (wrote > 0) {
      lines_written_ += std::count(pending_.data() + done, pending_.data() + done + wrote, '\n');
      done += static_cast<std::size_t>(wrote);
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && errno == EAGAIN) {
      if (!all && pending_.size() - done <= kMostPending) break;
      // The picker has not read yet: wait for it, or for its end.
      pollfd ready{list_, POLLOUT, 0};
      ::poll(&ready, 1, 50);
      if (!picker_running()) {
        result = false;
        break;
      }
      continue;
    }
    if (wrote < 0 && errno == EPIPE) {
      ended_ = true;
    } else {
      broken_ = true;
      error_ = "cannot write the list for kav_picker: " + reason(wrote < 0 ? errno : EIO);
    }
    result = false;
    break;
  }
  pending_.erase(0, done);
  return result;
}

int PosixSession::wait_picker() {
  if (pid_ <= 0) return status_;
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  const SignalsHeld held;
  ::waitpid(pid_, &status_, 0);
  leftovers.picker = 0;
  pid_ = -1;
  ended_ = true;
  return status_;
}

PickerSession::End PosixSession::finish(std::string* picked, std::string* error) {
  if (!broken_ && !ended_ && list_ >= 0) (void)flush(true);
  if (list_ >= 0) {
    ::close(list_);
    list_ = -1;
  }
  // A list that could not be written whole is never picked from.
  if (broken_ && pid_ > 0) ::kill(pid_, SIGKILL);
  const int status = wait_picker();
  End end = End::nothing;
  if (broken_) {
    *error = error_;
    end = End::failed;
  } else {
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    end = settle_picker_end(
        static_cast<unsigned long>(code), [this](std::string* bytes) { return read_selection_file(bytes); },
        picked, error);
  }
  remove_private_dir();
  return end;
}

bool PosixSession::read_selection_file(std::string* bytes) const {
  const std::string path = directory_ + "/" + kSelectionName;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  char piece[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, piece, sizeof piece);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes->append(piece, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return true;
}

void PosixSession::remove_private_dir() {
  if (directory_.empty()) return;
  const SignalsHeld held;
  ::unlink(leftovers.list);
  ::unlink(leftovers.selection);
  ::rmdir(leftovers.directory);
  leftovers.armed = 0;
  directory_.clear();
}

}  // namespace kav
