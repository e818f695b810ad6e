#ifndef KAV_FINDER_POSIX_LISTER_H_
#define KAV_FINDER_POSIX_LISTER_H_

// The POSIX half of the tree (the DirectoryAccess seam of
// directory_cache.h): directories opened with openat and read with
// getdents64 where Linux has it, else readdir.

#include <atomic>
#include <cstddef>
#include <memory>
#include <string_view>

#include "directory_cache.h"
#include "lister.h"

namespace kav {

/// The directories below the current one, on POSIX, as descriptors. A
/// directory is opened relative to a descriptor of an ancestor and never
/// through a link, unless links are followed (on Linux several names at once with openat2, which
/// refuses links on the way; elsewhere, or where the kernel has no
/// openat2, one name at a time). An entry's type comes from the listing
/// itself; only when the file system does not say is it asked, of the
/// entry itself and never of a link's target. A file is never looked at
/// beyond its name. A directory's identity comes from the one call made
/// on it before it is read (statx on Linux, which also says whether it is
/// a mount's root; fstat elsewhere, where any directory may be one).
class PosixDirectories final : public DirectoryAccess {
 public:
  /// `follow`: symbolic links to directories are followed, when a sink
  /// wants them (EntrySink::following()), and every directory of such a
  /// listing is told with its identity, one stat for each.
  explicit PosixDirectories(bool follow = false) : follow_(follow) {}

  char separator() const override { return '/'; }
  std::size_t longest() const override;
  Opened open(const Handle* base, std::string_view relative, Handle* opened) override;
  bool read(Handle handle, EntrySink& sink, OpenDirectory& open) override;
  bool above_is(Handle handle, const DirectoryId& id, std::size_t levels) override;
  bool enterable(Handle handle, std::string_view name) override;
  /// A subdirectory's device and inode, by one stat relative to the
  /// directory, not through a link (through one, when following); unknown
  /// for an automount point not mounted yet, which a stat never mounts.
  Identified identify(Handle handle, std::string_view name, DirectoryId* id) override;
  void close(Handle handle) override;

 private:
  const bool follow_;
  std::atomic<bool> no_openat2_{false};
};

/// The real tree below the current directory, on POSIX: its directories
/// opened once each while `budget` descriptors hold the directories whose
/// children are still to be listed (see DirectoryCache). Made before any
/// thread that reads it: it grows the process's table of descriptors at
/// once to hold all that the budget allows, since growing it later, with
/// threads sharing it, makes every open wait for the others.
class PosixTree {
 public:
  /// `follow`: its listers follow symbolic links to directories (see
  /// PosixDirectories).
  explicit PosixTree(std::size_t budget, bool follow = false);

  /// A lister of this tree, for one thread at a time; what it reads it
  /// keeps alive, the tree gone or not.
  std::unique_ptr<Lister> lister() { return std::make_unique<CachedLister>(parts_->cache, parts_); }

 private:
  struct Parts {
    Parts(std::size_t budget, bool follow) : directories(follow), cache(directories, budget) {}
    PosixDirectories directories;
    DirectoryCache cache;
  };
  std::shared_ptr<Parts> parts_;
};

}  // namespace kav

#endif  // KAV_FINDER_POSIX_LISTER_H_
