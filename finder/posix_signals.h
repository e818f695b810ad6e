#ifndef KAV_FINDER_POSIX_SIGNALS_H_
#define KAV_FINDER_POSIX_SIGNALS_H_

// Process-wide signal handling on POSIX, and what an ending signal must
// clean up: the private directory with its two files, and the picker.
// Everything here that a handler reads is plain data in static storage.

#include <sys/types.h>

#include <csignal>
#include <string>

namespace kav {

/// Makes SIGINT, SIGTERM, SIGHUP, SIGQUIT and every other signal that
/// would end kav_choose and can be caught (SIGUSR1, SIGALRM, ...) end it
/// at once with 128 plus the signal's number, after ending the recorded
/// picker and removing the recorded private directory; a fault or an abort
/// (SIGSEGV, SIGABRT, ...) does the same and then ends it by that signal; ignores SIGPIPE, so that a
/// picker gone shows as a failed write, and SIGTSTP, so that Ctrl-Z at the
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

/// Records the private directory for an ending signal to remove: its
/// descriptor `dir`, and its `name` (at most NAME_MAX bytes) in the
/// directory `parent` (see remove_private_dir_at()).
void record_private_dir(int parent, const std::string& name, int dir);

/// Records the picker's process for an ending signal to kill and reap;
/// 0 when there is none any more.
void record_picker(pid_t picker);

/// Records that a progress line stands on the terminal `fd`, drawn within
/// `columns` columns, for an ending signal to blank out before the shell's
/// prompt comes; `columns` 0: none stands now.
void record_progress_line(int fd, int columns);

/// Removes the recorded private directory now, with its two files, and
/// forgets it; the descriptors stay open.
void remove_recorded_dir();

}  // namespace kav

#endif  // KAV_FINDER_POSIX_SIGNALS_H_
