#include "posix_signals.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>

namespace kav {

namespace {

// Every signal that would end kav_choose and can be caught: each ends it
// at once with 128 plus its number, once the hooks have run.
constexpr std::array<int, 10> kEndSignals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1,
                                             SIGUSR2, SIGALRM, SIGPROF, SIGXCPU, SIGVTALRM};
// A fault, or an abort: the hooks run, then the signal takes its course
// (a core dump, the status of a signal's death).
constexpr std::array<int, 7> kFaultSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP};

// The hooks, from the bottom of the table up to `hooks_in`; a slot taken
// out holds null. Atomic, so that a fault on another thread never reads a
// slot half written; constant-initialised, so nothing is constructed.
static_assert(std::atomic<SignalHook>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a signal handler may only use atomics that are free of locks");
std::array<std::atomic<SignalHook>, kMostSignalHooks> hooks{};
std::atomic<int> hooks_in{0};

void run_hooks() {
  for (int slot = hooks_in.load(std::memory_order_acquire) - 1; slot >= 0; --slot) {
    const SignalHook hook = hooks[static_cast<std::size_t>(slot)].load(std::memory_order_acquire);
    if (hook != nullptr) hook();
  }
}

extern "C" void end_on_signal(int signal) {
  run_hooks();
  ::_exit(128 + signal);
}

extern "C" void end_on_fault(int signal) {
  run_hooks();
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
  (void)std::signal(SIGXFSZ, SIG_IGN);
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
  (void)std::signal(SIGXFSZ, SIG_DFL);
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

int add_signal_hook(SignalHook hook) {
  const EndSignalsHeld held;
  const int slot = hooks_in.load(std::memory_order_relaxed);
  if (slot >= kMostSignalHooks) return -1;
  hooks[static_cast<std::size_t>(slot)].store(hook, std::memory_order_release);
  hooks_in.store(slot + 1, std::memory_order_release);
  return slot;
}

void remove_signal_hook(int handle) {
  if (handle < 0 || handle >= kMostSignalHooks) return;
  const EndSignalsHeld held;
  hooks[static_cast<std::size_t>(handle)].store(nullptr, std::memory_order_release);
  int in = hooks_in.load(std::memory_order_relaxed);
  while (in > 0 && hooks[static_cast<std::size_t>(in - 1)].load(std::memory_order_relaxed) == nullptr) --in;
  hooks_in.store(in, std::memory_order_release);
}

}  // namespace kav
