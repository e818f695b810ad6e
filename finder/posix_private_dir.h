#ifndef KAV_FINDER_POSIX_PRIVATE_DIR_H_
#define KAV_FINDER_POSIX_PRIVATE_DIR_H_

// The private directory that holds the picker's two files on POSIX. It is
// made under $TMPDIR with a hidden name and, from the moment it is made,
// reached only through a descriptor: the list's pipe, the selection file
// and the picker's current directory all go through it, so that renaming
// the directory (anyone may, in a shared $TMPDIR without the sticky bit)
// and putting another in its place cannot redirect the run. A live run
// holds a lock on it; a later run removes the directories of runs that
// were killed (kill -9) before they could remove their own. Where no lock
// can be had (a file system without locks), the directory is marked so
// that no sweep ever takes it: a run killed then leaves it behind.
//
// $TMPDIR itself is only searched and written, never read, so one that may
// be entered and written but not listed (mode 1733 or 0333) serves too;
// the sweep then passes over what it cannot list.

#include <sys/types.h>

#include <ctime>
#include <string>
#include <string_view>

namespace kav {

/// How long a directory of ours without its list's pipe is taken for one
/// that a run is making right now (a live run makes its pipe at once).
inline constexpr std::time_t kMakingAtMostSeconds = std::time_t{10} * 60;

/// Whether `name` has the form of a private directory's name: ".kav." and
/// six letters or digits.
bool is_private_dir_name(std::string_view name);

/// The mark of a private directory that its run could not lock, in it.
inline constexpr char kUnlockedMark[] = "kav_unlocked";

/// Removes the list's pipe, the selection file and the mark from the
/// directory `dir`, then the directory named `name` in `parent`, only if
/// that is still `dir` (the same device and inode) and holds nothing else.
/// Safe in a signal handler.
void remove_private_dir_at(int parent, const char* name, int dir);

/// Removes from the directory `parent` every private directory that is
/// ours (our user's), that no live run holds, that has no kUnlockedMark,
/// and that either has the list's pipe in it or was made longer than
/// kMakingAtMostSeconds ago. Does nothing where `parent` cannot be listed.
void remove_leftover_dirs(int parent);

/// The private directory of one run.
class PosixPrivateDir {
 public:
  PosixPrivateDir() = default;
  /// Removes it, if it is still there.
  ~PosixPrivateDir();
  PosixPrivateDir(const PosixPrivateDir&) = delete;
  PosixPrivateDir& operator=(const PosixPrivateDir&) = delete;

  /// Removes what killed runs left under `tmpdir`, then makes the
  /// directory there, locks it (or, where no lock can be had, marks it),
  /// makes the list's pipe in it and adds the
  /// hook by which an ending signal removes it (posix_signals.h). Call with the ending
  /// signals held. Returns false, with `*error` saying why, when it cannot.
  bool make(const std::string& tmpdir, std::string* error);

  /// The directory's descriptor, or -1 before make().
  int fd() const { return dir_; }

  /// Removes the directory with its two files, and forgets it.
  void remove();

 private:
  int parent_ = -1;
  int dir_ = -1;
  std::string name_;
};

}  // namespace kav

#endif  // KAV_FINDER_POSIX_PRIVATE_DIR_H_
