#ifndef KAV_FINDER_LISTER_H_
#define KAV_FINDER_LISTER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kav {

/// Where a directory lies: the device that holds it and its number there.
/// Two directories of one identity are one directory shown in two places,
/// as a bind mount shows it.
struct DirectoryId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  /// Whether it may be the root of a mount (a file system, or a directory
  /// bound there): only such a directory can be one of its own ancestors.
  /// A lister that cannot tell says true.
  bool mount_root = true;

  bool operator==(const DirectoryId& other) const { return device == other.device && inode == other.inode; }
  bool operator!=(const DirectoryId& other) const { return !(*this == other); }
};

/// What OpenDirectory::identify() found.
enum class Identified {
  known,    // the identity was had
  gone,     // no directory of its own stands there now
  unknown,  // it cannot tell
};

/// The directories a walk has found, each by its number: 0 is the
/// starting directory, and a directory's parent has a lower number. What
/// a lister may ask of the directory it was given and of its ancestors,
/// from any thread, while it lists it.
class Directories {
 public:
  virtual ~Directories() = default;

  /// Its name in its parent ("" for the start).
  virtual std::string_view name(std::uint32_t dir) const = 0;
  /// Its parent's number (0 for the start itself).
  virtual std::uint32_t parent(std::uint32_t dir) const = 0;
  /// How many levels below the start it lies (0 for the start).
  virtual std::size_t depth(std::uint32_t dir) const = 0;

  /// The names from the start down to `dir`, outermost first, into
  /// `path`: put together on each call, for a lister that needs them all.
  void path(std::uint32_t dir, std::vector<std::string_view>& path) const {
    path.clear();
    for (std::uint32_t at = dir; at != 0; at = parent(at)) path.push_back(name(at));
    std::reverse(path.begin(), path.end());
  }
};

/// What can be asked of the directory being listed, while it is open.
class OpenDirectory {
 public:
  virtual ~OpenDirectory() = default;

  /// Whether one of the `levels` directories above it (its parent, its
  /// parent's parent, ...) is the directory `id`. False when it cannot
  /// tell.
  virtual bool above_is(const DirectoryId& id, std::size_t levels) = 0;

  /// Whether this user may enter its subdirectory `name`, as a shell's cd
  /// needs: search permission on both, with the effective ids. True when
  /// it cannot tell, and when the subdirectory is gone.
  virtual bool enterable(std::string_view name) = 0;

  /// The identity, into `*id`, of its subdirectory `name` as it is now,
  /// not through a symbolic link (through one where links are followed):
  /// what a candidate is handed on with, so that the one picked is entered
  /// only while its path still leads to that very directory. `unknown`
  /// unless overridden.
  virtual Identified identify(std::string_view name, DirectoryId* id) {
    (void)name;
    (void)id;
    return Identified::unknown;
  }
};

/// Receives the entries of one directory as it is listed.
class EntrySink {
 public:
  virtual ~EntrySink() = default;

  /// Whether an entry of this name matters at all. Asked first, before
  /// anything more is learnt about the entry (such as whether it is a
  /// directory), so that passing a name over costs nothing.
  virtual bool wanted(std::string_view name) = 0;

  /// Told the identity of the directory about to be listed, before any of
  /// its entries, by a lister that knows it (the POSIX one: a directory's
  /// device and inode cost nothing more than the call it makes on what it
  /// has open anyway). Returns false when the directory is not to be gone
  /// into: the lister then gives none of its entries and need not read
  /// them. A sink that passes entries on passes this on too.
  virtual bool entering(const DirectoryId& id, OpenDirectory& open) = 0;

  /// A wanted entry that is a directory of its own: never a symbolic link
  /// (or, on Windows, any other reparse point).
  virtual void directory(std::string_view name) = 0;

  /// A directory as directory() gives it, with its identity as the
  /// listing itself told it, at no cost beyond it (on Windows, the file ID
  /// that each entry of a listing carries), so that no more need be asked
  /// of it (OpenDirectory::identify()). Unless overridden, it is given to
  /// directory() alone.
  virtual void directory_listed(std::string_view name, const DirectoryId& id) {
    (void)id;
    directory(name);
  }

  /// Whether it wants hidden directories too, where the lister knows more
  /// of what is hidden than a name's leading dot (Windows' hidden and
  /// system attributes); asked once for each directory listed.
  virtual bool hidden_wanted() const { return false; }

  /// Whether it wants symbolic links to directories too, and every
  /// directory told with its identity, through directory_at() (where a
  /// lister can follow links and tell identities; one that cannot gives
  /// directory() as before); asked once for each directory listed.
  virtual bool following() const { return false; }

  /// An entry passed over that more might be found through, as the listing
  /// itself tells it, at no cost beyond it: a directory whose name was not
  /// wanted (`link` false; on Windows, one hidden by its attributes too), or
  /// a wanted one that is a symbolic link, not followed (`link` true).
  /// Unless overridden, nothing is done with it.
  virtual void passed_over(std::string_view name, bool link) {
    (void)name;
    (void)link;
  }

  /// With following(): a wanted entry that leads to a directory, a plain
  /// one or through a symbolic link, and that directory's identity.
  virtual void directory_at(std::string_view name, const DirectoryId& id) {
    (void)id;
    directory(name);
  }

  /// After the last entry (or a read error), while the directory is still
  /// open, by a lister that can say more of its entries than their names.
  virtual void ended(OpenDirectory& open) { (void)open; }
};

/// The directory tree, as the walk reads it: abstract so that tests can
/// walk a tree in memory. PosixTree and WindowsTree read the real one.
/// One lister serves one thread at a time; listers of one tree may read
/// it on several threads at once.
class Lister {
 public:
  virtual ~Lister() = default;

  /// Lists the directory `dir` of `tree`, giving each entry but "." and
  /// ".." to `sink`. Returns false when the directory cannot be read; what
  /// it gave before then stands.
  virtual bool list(const Directories& tree, std::uint32_t dir, EntrySink& sink) = 0;
};

}  // namespace kav

#endif  // KAV_FINDER_LISTER_H_
