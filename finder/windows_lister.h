#ifndef KAV_FINDER_WINDOWS_LISTER_H_
#define KAV_FINDER_WINDOWS_LISTER_H_

// The Windows half of the tree (the DirectoryAccess seam of
// directory_cache.h): folders read through the native API.

#include <windows.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "directory_cache.h"
#include "lister.h"

namespace kav {

/// The directories below `top`, on Windows, as handles. A directory is
/// opened relative to a handle of its parent, one name at a time (a
/// junction on the way would be followed by a longer name), and a
/// reparse point is opened as itself, never followed. A directory's
/// entries are asked for with their basic information only, so short 8.3
/// names never appear. Reparse points (symbolic links, junctions) are
/// passed over, and so are directories with the hidden or the system
/// attribute. Names are handed on in UTF-8, a backslash in one (Wine shows
/// Unix names as they are) as a slash; a name that holds one of the
/// characters cmd_path.h leaves out is never opened. Each directory is
/// handed on with its identity as the listing tells it, its file ID (see
/// listed_identity()); one whose listing tells none is asked for it once it
/// is a candidate, opened as itself.
class WindowsDirectories final : public DirectoryAccess {
 public:
  /// `top`: an absolute path such as C:\work or \\host\share.
  explicit WindowsDirectories(const std::wstring& top);

  char separator() const override { return '\\'; }
  std::size_t longest() const override { return 0; }
  Opened open(const Handle* base, std::string_view relative, Handle* opened) override;
  bool read(Handle handle, EntrySink& sink, OpenDirectory& open) override;
  Identified identify(Handle handle, std::string_view name, DirectoryId* id) override;
  void close(Handle handle) override;

 private:
  std::wstring top_;  // as the native API names it: \??\C:\work
};

/// The real tree below `top`, on Windows: its directories opened once each
/// while `budget` handles hold those whose children are still to be listed
/// (see DirectoryCache).
class WindowsTree {
 public:
  /// Handles are not scarce on Windows; this many hold a wide level.
  static constexpr std::size_t kBudget = 16384;

  explicit WindowsTree(const std::wstring& top, std::size_t budget = kBudget)
      : parts_(std::make_shared<Parts>(top, budget)) {}

  /// A lister of this tree, for one thread at a time; what it reads it
  /// keeps alive, the tree gone or not.
  std::unique_ptr<Lister> lister() { return std::make_unique<CachedLister>(parts_->cache, parts_); }

 private:
  struct Parts {
    Parts(const std::wstring& top, std::size_t budget) : directories(top), cache(directories, budget) {}
    WindowsDirectories directories;
    DirectoryCache cache;
  };
  std::shared_ptr<Parts> parts_;
};

/// The current directory, as WindowsDirectories takes it; empty when it
/// cannot be had.
std::wstring current_directory();

/// The identity of the directory `handle` is open on, as the walk takes it
/// and windows_destination() compares it: its file ID (the number that the
/// entries of a listing carry; where a file system gives it none there,
/// its 128-bit ID, folded), with the device 0: the walk crosses no reparse
/// point, and windows_destination() none on the way to the directory it
/// enters, so all lie on the start's volume. False when the system cannot
/// say.
bool listed_identity(HANDLE handle, DirectoryId* id);

}  // namespace kav

#endif  // KAV_FINDER_WINDOWS_LISTER_H_
