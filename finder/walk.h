#ifndef KAV_FINDER_WALK_H_
#define KAV_FINDER_WALK_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lister.h"
#include "matcher.h"
#include "read_ahead.h"

namespace kav {

/// Where the walk hands its candidates, in their final order: shallowest
/// first, then in byte order of the path relative to the starting
/// directory (bytes compared as unsigned), its names joined by '/' for the
/// comparison on every platform, whatever separator they are handed on
/// with. The same tree is in the same order everywhere.
class CandidateSink {
 public:
  virtual ~CandidateSink() = default;

  /// A candidate: its path relative to the starting directory, names joined
  /// by the separator. `enterable`: whether this user may enter it, as a
  /// shell's cd needs (false: it, or a directory above it, may not be
  /// searched; the lister tells, and says true where it cannot). `listed`:
  /// with identities_wanted(), its identity as its parent was listed; null
  /// where the lister cannot tell. Returns false to stop the walk.
  virtual bool candidate(std::string_view path, bool enterable, const DirectoryId* listed) = 0;

  /// Whether candidates are handed on with their identities, each taken
  /// as its parent is listed (OpenDirectory::identify(); with links
  /// followed, the identity of the directory gone into): one call more for
  /// each candidate, made by the reader that holds the parent open. Asked
  /// once, before the walk begins.
  virtual bool identities_wanted() const { return false; }

  /// A candidate that cannot be handed on because its path holds a control
  /// character (bytes 1 to 31 and 127): a line feed would split it in the
  /// list file, and a carriage return or a tab could fake an entry on the
  /// picker's page.
  virtual void left_out() = 0;

  /// A directory that is there and cannot be read, from the start or after
  /// some of its entries (no permission, an I/O error): what lies below it,
  /// as far as it was not read, is not searched. `path` is its path
  /// relative to the starting directory, names joined by the separator;
  /// empty for the starting directory itself.
  virtual void unreadable(std::string_view path) { (void)path; }

  /// A directory the walk passed over that more could be found below, as
  /// the lister told it (EntrySink::passed_over()): a hidden one, or a
  /// symbolic link not followed (`link`), at `path` (names joined by the
  /// separator), a child of a directory whose progress (Matcher) is
  /// `progress`, `depth` levels below the start; told once its parent has
  /// been listed. Kav's private directories are never told.
  virtual void passed_over(std::string_view path, bool link, int progress, std::size_t depth) {
    (void)path;
    (void)link;
    (void)progress;
    (void)depth;
  }

  /// Called after each directory the walk has listed, readable or not.
  /// Returns false to stop the walk.
  virtual bool listed() { return true; }

  /// Asked every few milliseconds while the walk waits for a directory
  /// that a reader is reading. Returns false to stop the walk at once,
  /// without waiting for that read to end.
  virtual bool waiting() { return true; }
};

/// How far the walk goes. A directory it does not go into can still be a
/// candidate itself: only what lies below it is left unread.
struct WalkLimits {
  /// The most levels below the start at which candidates are taken (1: the
  /// start's own subdirectories). Directories at this level are not read.
  std::size_t depth = SIZE_MAX;
  /// Names of directories not gone into, compared as the matcher compares
  /// names: in any case.
  std::vector<std::string> skip;
  /// Not into directories on another device than the start's, where the
  /// lister tells identities (a mount point is a candidate, unread).
  bool one_file_system = false;
  /// Into hidden directories too, and they are candidates: those whose
  /// names begin with a dot (but kav's own private ones, kPrivatePrefix),
  /// and those a lister knows hidden otherwise (EntrySink::hidden_wanted()).
  bool hidden = false;
  /// Through symbolic links to directories too, where the lister follows
  /// them (EntrySink::following()): then no directory (by device and
  /// inode) is gone into twice, nor offered twice. Of the paths that reach
  /// one, in the candidates' order (the shallowest, then the first in byte
  /// order), the first is gone into, and the first that matches is
  /// offered. A link back to the start is never offered; one back to a
  /// directory above is not gone into, so no walk goes round.
  bool follow = false;
};

/// How kav's private directories' names begin: passed over even when
/// hidden directories are not, since $TMPDIR may lie below the start.
constexpr std::string_view kPrivatePrefix = ".kav.";

/// Walks the tree of `lister` level by level from its starting directory,
/// passing over every name that begins with a dot and (by the lister's
/// contract) symbolic links, unless `limits` says otherwise, and what
/// cannot be read, within `limits`. A
/// directory whose identity (when the lister tells it) is that of one of
/// its ancestors, as a bind mount of a directory inside itself makes it, is
/// a candidate but is not gone into: its tree is already being walked.
/// Every directory of a level is listed before any of the next, so the
/// candidates of each are final as soon as its parent has been listed, and
/// are handed on then. With a sink that wants identities, each candidate
/// comes with its own, taken as its parent was listed, and one gone by
/// then is not handed on. With `readers`, directories are read ahead on its
/// workers (and `lister` reads on the caller's thread what they have not
/// come to). Returns false when the sink stopped it. Throws std::bad_alloc
/// when memory runs out, on whichever thread it did.
///
/// Memory: the walk keeps each directory's name and the index of its
/// parent, never whole paths; a path is put together when it is handed on,
/// or by a lister that must reopen a directory from further up.
bool walk(Lister& lister, const Matcher& matcher, CandidateSink& sink, char separator,
          const WalkLimits& limits = {}, ReadAhead* readers = nullptr);

}  // namespace kav

#endif  // KAV_FINDER_WALK_H_
