#ifndef KAV_FINDER_POSIX_SIGNALS_H_
#define KAV_FINDER_POSIX_SIGNALS_H_

// Process-wide signal handling on POSIX, and a fixed table of hooks that an
// ending signal runs before the process ends. The module knows none of
// what they clean up: the private directory, the picker's process and the
// progress line each add their own hook. Everything here that a handler
// reads is plain data in static storage.

#include <sys/types.h>

#include <csignal>

namespace kav {

/// Makes SIGINT, SIGTERM, SIGHUP, SIGQUIT and every other signal that
/// would end kav_choose and can be caught (SIGUSR1, SIGALRM, ...) end it
/// at once with 128 plus the signal's number, after running the hooks
/// (add_signal_hook()); a fault or an abort
/// (SIGSEGV, SIGABRT, ...) does the same and then ends it by that signal; ignores SIGPIPE, so that a
/// picker gone shows as a failed write, SIGXFSZ, so that a limit on the
/// size of files fails a write instead of ending the run, and SIGTSTP, so that Ctrl-Z at the
/// picker's prompt cannot stop the command that the user's shell is waiting
/// on and freeze the terminal. A signal ignored from the start (a command
/// run in the background) stays ignored. Call first thing in main.
void handle_signals();

/// In a child just forked, before it runs another program: gives back the
/// default handling of every signal handle_signals() took, and lets the
/// ending signals through again.
void release_signals_in_child();

/// While one of these lives, the ending signals wait in this thread, so
/// that a handler never sees the leftovers half recorded.
class EndSignalsHeld {
 public:
  EndSignalsHeld();
  ~EndSignalsHeld();
  EndSignalsHeld(const EndSignalsHeld&) = delete;
  EndSignalsHeld& operator=(const EndSignalsHeld&) = delete;

 private:
  sigset_t before_{};
};

/// Holds every signal in this thread while it lives; threads started then
/// begin with every signal held, and never run a handler.
class AllSignalsHeld {
 public:
  AllSignalsHeld();
  ~AllSignalsHeld();
  AllSignalsHeld(const AllSignalsHeld&) = delete;
  AllSignalsHeld& operator=(const AllSignalsHeld&) = delete;

 private:
  sigset_t before_{};
};

/// A clean-up that an ending signal or a fault runs before the process
/// ends. It runs in a signal handler: it may call only the functions that
/// are safe there, and read only plain data in static storage.
using SignalHook = void (*)();

/// How many hooks may be in at once.
inline constexpr int kMostSignalHooks = 8;

/// Adds `hook`: an ending signal runs the hooks that are in, the one added
/// last first. Returns the handle that takes it out again, or -1 when the
/// table is full (kMostSignalHooks are in, or the last slot is taken).
int add_signal_hook(SignalHook hook);

/// Takes out the hook of `handle`, from add_signal_hook(); -1 does nothing.
/// Once this returns, no handler runs it.
void remove_signal_hook(int handle);

}  // namespace kav

#endif  // KAV_FINDER_POSIX_SIGNALS_H_
