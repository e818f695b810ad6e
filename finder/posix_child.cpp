#include "posix_child.h"

#include <fcntl.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "posix_descriptor_limit.h"
#include "posix_signals.h"

namespace kav {

namespace {

std::string reason(int error) { return std::strerror(error); }

// The picker an ending signal kills and reaps: plain data in static
// storage, as a signal handler reads it. A run starts one at a time.
volatile pid_t running_picker = 0;
int picker_hook = -1;

void end_running_picker() {
  const pid_t picker = running_picker;
  if (picker > 0) {
    ::kill(picker, SIGKILL);
    ::waitpid(picker, nullptr, 0);
  }
}

}  // namespace

PosixChild::~PosixChild() {
  if (pid_ > 0) {
    kill();
    (void)wait();
  }
}

bool PosixChild::start(const std::string& program, int directory, int output, int input, std::string* error) {
  // The child says through this pipe why it could not run the program;
  // the pipe closes unread when the program runs.
  int report[2];
  if (::pipe(report) != 0) {
    *error = "cannot start kav_picker: " + reason(errno);
    return false;
  }
  ::fcntl(report[1], F_SETFD, FD_CLOEXEC);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    *error = "cannot start kav_picker: " + reason(errno);
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (pid == 0) {
#ifdef __linux__
    // The picker dies with us, whatever kills us (SIGKILL included), so
    // that it is never left reading the terminal; we may have died before
    // this took hold. (We fork on the thread that lives as long as we do.)
    // Elsewhere nothing does this, and a kill -9 can leave the picker.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
#else
    (void)parent;
#endif
    release_signals_in_child();
    restore_descriptor_limit();
    // A core dump would land in the private directory and keep it.
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::close(report[0]);
    if (::fchdir(directory) == 0 && (output == 1 || ::dup2(output, 1) == 1) &&
        (input < 0 || ::dup2(input, 0) == 0)) {
      if (output > 2) ::close(output);
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    }
    const int failure = errno;
    (void)!::write(report[1], &failure, sizeof failure);
    ::_exit(127);
  }
  ::close(report[1]);
  pid_ = pid;
  running_picker = pid;
  picker_hook = add_signal_hook(end_running_picker);
  int failure = 0;
  ssize_t got = 0;
  do {
    got = ::read(report[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    *error = "cannot run " + program + ": " + reason(failure);
    return false;
  }
  return true;
}

bool PosixChild::running() {
  if (ended_ || pid_ <= 0) return false;
  siginfo_t info{};
  // WNOWAIT: it is reaped only with the signals held, in wait().
  if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
      info.si_pid == pid_) {
    ended_ = true;
  }
  return !ended_;
}

void PosixChild::kill() const {
  if (pid_ > 0) ::kill(pid_, SIGKILL);
}

int PosixChild::wait() {
  if (pid_ <= 0) return status_;
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  const EndSignalsHeld held;
  int status = 0;
  ::waitpid(pid_, &status, 0);
  remove_signal_hook(picker_hook);
  picker_hook = -1;
  running_picker = 0;
  pid_ = -1;
  ended_ = true;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return status_;
}

}  // namespace kav
