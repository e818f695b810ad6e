#ifndef KAV_FINDER_POSIX_LISTER_H_
#define KAV_FINDER_POSIX_LISTER_H_

#include <atomic>
#include <cstddef>
#include <memory>
#include <string_view>

#include "directory_cache.h"
#include "lister.h"

namespace kav {

/// The directories below the current one, on POSIX, as descriptors. A
/// directory is opened relative to a descriptor of an ancestor and never
/// through a link (on Linux several names at once with openat2, which
/// refuses links on the way; elsewhere, or where the kernel has no
/// openat2, one name at a time). An entry's type comes from the listing
/// itself; only when the file system does not say is it asked, of the
/// entry itself and never of a link's target. A file is never looked at
/// beyond its name.
class PosixDirectories final : public DirectoryAccess {
 public:
  char separator() const override { return '/'; }
  std::size_t longest() const override;
  Opened open(const Handle* base, std::string_view relative, Handle* opened) override;
  bool read(Handle handle, EntrySink& sink) override;
  void close(Handle handle) override;

 private:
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
  explicit PosixTree(std::size_t budget);

  /// A lister of this tree, for one thread at a time; it must not outlive
  /// the tree.
  std::unique_ptr<Lister> lister() { return std::make_unique<CachedLister>(cache_); }

 private:
  PosixDirectories directories_;
  DirectoryCache cache_;
};

}  // namespace kav

#endif  // KAV_FINDER_POSIX_LISTER_H_
