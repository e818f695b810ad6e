#include "posix_signals.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <csignal>
#include <cstring>

#include "posix_private_dir.h"

namespace kav {

namespace {

// Every signal that would end kav_choose and can be caught: each ends it
// at once with 128 plus its number, the picker and the private directory
// gone first.
constexpr std::array<int, 11> kEndSignals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1,  SIGUSR2,
                                             SIGALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGVTALRM};
// A fault, or an abort: the picker and the directory go, then the signal
// takes its course (a core dump, the status of a signal's death).
constexpr std::array<int, 7> kFaultSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP};

// What a signal handler must remove: kept where it can read it without
// allocating. Plain data in static storage, so nothing is constructed.
struct Leftovers {
  volatile std::sig_atomic_t armed;
  volatile pid_t picker;
  int parent;
  int dir;
  char name[NAME_MAX + 1];
};
Leftovers leftovers;

// The progress line on the terminal, if one stands there.
volatile std::sig_atomic_t progress_fd = -1;
volatile std::sig_atomic_t progress_columns = 0;

// Blanks out the progress line and leaves the cursor at its start.
void blank_progress_line() {
  const int columns = progress_columns;
  if (columns <= 0) return;
  static constexpr char kBlanks[] = "                                                                ";
  constexpr int kMost = sizeof kBlanks - 1;
  (void)!::write(progress_fd, "\r", 1);
  for (int left = columns - 1; left > 0;) {
    const int piece = left < kMost ? left : kMost;
    const ssize_t wrote = ::write(progress_fd, kBlanks, static_cast<std::size_t>(piece));
    if (wrote <= 0) break;
    left -= static_cast<int>(wrote);
  }
  (void)!::write(progress_fd, "\r", 1);
}

void remove_leftovers() { remove_private_dir_at(leftovers.parent, leftovers.name, leftovers.dir); }

void end_picker_and_remove() {
  if (leftovers.armed != 0) {
    const pid_t picker = leftovers.picker;
    if (picker > 0) {
      ::kill(picker, SIGKILL);
      ::waitpid(picker, nullptr, 0);
    }
    remove_leftovers();
  }
}

extern "C" void end_on_signal(int signal) {
  blank_progress_line();
  end_picker_and_remove();
  ::_exit(128 + signal);
}

extern "C" void end_on_fault(int signal) {
  blank_progress_line();
  end_picker_and_remove();
  struct sigaction fall {};
  fall.sa_handler = SIG_DFL;
  sigemptyset(&fall.sa_mask);
  ::sigaction(signal, &fall, nullptr);
  sigset_t self;
  sigemptyset(&self);
  sigaddset(&self, signal);
  ::sigprocmask(SIG_UNBLOCK, &self, nullptr);
  (void)::raise(signal);
}

sigset_t end_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEndSignals) sigaddset(&set, signal);
  return set;
}

void copy_name(const std::string& name, char* to, std::size_t room) {
  const std::size_t size = name.size() < room ? name.size() : room - 1;
  std::memcpy(to, name.data(), size);
  to[size] = '\0';
}

}  // namespace

void handle_signals() {
  struct sigaction action {};
  action.sa_handler = end_on_signal;
  action.sa_mask = end_signals();
  for (const int signal : kEndSignals) {
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
  struct sigaction fault {};
  fault.sa_handler = end_on_fault;
  fault.sa_mask = end_signals();
  for (const int signal : kFaultSignals) {
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &fault, nullptr);
  }
  (void)std::signal(SIGPIPE, SIG_IGN);
  (void)std::signal(SIGTSTP, SIG_IGN);
}

void release_signals_in_child() {
  // The child must not run our handlers: it owns none of the leftovers.
  for (const int signal : kEndSignals) {
    struct sigaction now {};
    if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler == end_on_signal) {
      (void)std::signal(signal, SIG_DFL);
    }
  }
  for (const int signal : kFaultSignals) {
    struct sigaction now {};
    if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler == end_on_fault) {
      (void)std::signal(signal, SIG_DFL);
    }
  }
  (void)std::signal(SIGPIPE, SIG_DFL);
  const sigset_t held = end_signals();
  sigprocmask(SIG_UNBLOCK, &held, nullptr);
}

EndSignalsHeld::EndSignalsHeld() {
  const sigset_t held = end_signals();
  pthread_sigmask(SIG_BLOCK, &held, &before_);
}

EndSignalsHeld::~EndSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

AllSignalsHeld::AllSignalsHeld() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before_);
}

AllSignalsHeld::~AllSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

void record_private_dir(int parent, const std::string& name, int dir) {
  const EndSignalsHeld held;
  copy_name(name, leftovers.name, sizeof leftovers.name);
  leftovers.parent = parent;
  leftovers.dir = dir;
  leftovers.picker = 0;
  leftovers.armed = 1;
}

void record_picker(pid_t picker) {
  const EndSignalsHeld held;
  leftovers.picker = picker;
}

void record_progress_line(int fd, int columns) {
  const EndSignalsHeld held;
  progress_fd = fd;
  progress_columns = columns;
}

void remove_recorded_dir() {
  const EndSignalsHeld held;
  if (leftovers.armed == 0) return;
  remove_leftovers();
  leftovers.armed = 0;
}

}  // namespace kav
