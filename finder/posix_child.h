#ifndef KAV_FINDER_POSIX_CHILD_H_
#define KAV_FINDER_POSIX_CHILD_H_

// The POSIX half of the picker's process, for PosixSession: the child
// started, watched and reaped; it adds a hook to posix_signals.h while it
// runs.

#include <sys/types.h>

#include <string>

namespace kav {

/// The picker's process on POSIX: started in a directory of its own with
/// its output on a given descriptor, watched without being reaped, and
/// reaped only with the ending signals held, so that a signal handler
/// never kills a process id that is no longer ours. While it runs, an
/// ending signal kills and reaps it (a hook of posix_signals.h).
class PosixChild {
 public:
  PosixChild() = default;
  /// Kills and reaps the process if it still runs.
  ~PosixChild();
  PosixChild(const PosixChild&) = delete;
  PosixChild& operator=(const PosixChild&) = delete;

  /// Starts `program`, with no arguments, in the directory whose
  /// descriptor is `directory` (whatever name leads to it now), with its
  /// standard output on `output`, its standard input on `input` (ours when
  /// it is -1) and the rest of its descriptors as ours.
  /// Call with the ending signals held. Returns false, with `*error`
  /// saying why, when it cannot be started or cannot run `program`.
  bool start(const std::string& program, int directory, int output, int input, std::string* error);

  /// Whether it was started and has not ended yet.
  bool running();

  /// Ends it at once, when it is running.
  void kill() const;

  /// Waits for its end and reaps it. Returns its exit status, or 128 plus
  /// the signal's number when a signal ended it; the same status again
  /// once it has been reaped.
  int wait();

 private:
  pid_t pid_ = -1;
  bool ended_ = false;  // it has ended, maybe not yet reaped
  int status_ = 0;      // once reaped
};

}  // namespace kav

#endif  // KAV_FINDER_POSIX_CHILD_H_
