#ifndef KAV_FINDER_DIRECTORY_CACHE_H_
#define KAV_FINDER_DIRECTORY_CACHE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lister.h"

namespace kav {

/// How a platform opens, reads and closes directories: descriptors on
/// POSIX, handles on Windows. Abstract so that DirectoryCache and
/// CachedLister are tested against a tree in memory.
class DirectoryAccess {
 public:
  using Handle = std::intptr_t;

  enum class Opened {
    yes,
    gone,       // no longer a directory there (removed, or replaced by a link)
    refused,    // there, but it cannot be read (no permission, an I/O error)
    exhausted,  // the process has no descriptor left
  };

  virtual ~DirectoryAccess() = default;

  /// The separator joining the names of a relative path given to open().
  virtual char separator() const = 0;

  /// The longest relative path, in bytes, that open() takes at once.
  virtual std::size_t longest() const = 0;

  /// Opens the directory at `relative` (names joined by separator(); empty:
  /// the top itself) below `*base`, or below the top when `base` is null,
  /// never through a link on the way. Sets `*opened` when it says yes.
  /// Must be safe to call from several threads at once.
  virtual Opened open(const Handle* base, std::string_view relative, Handle* opened) = 0;

  /// Gives each entry of the open directory `dir` but "." and ".." to
  /// `sink` (as Lister::list does), telling it of `open` (which asks this
  /// access of `dir`). Returns false on a read error; what it gave before
  /// then stands. Safe to call from several threads at once.
  virtual bool read(Handle dir, EntrySink& sink, OpenDirectory& open) = 0;

  /// OpenDirectory::above_is() for the open directory `dir`: false unless
  /// overridden.
  virtual bool above_is(Handle dir, const DirectoryId& id, std::size_t levels) {
    (void)dir;
    (void)id;
    (void)levels;
    return false;
  }

  /// OpenDirectory::enterable() for the subdirectory `name` of the open
  /// directory `dir`: true unless overridden.
  virtual bool enterable(Handle dir, std::string_view name) {
    (void)dir;
    (void)name;
    return true;
  }

  /// OpenDirectory::identify() for the subdirectory `name` of the open
  /// directory `dir`: unknown unless overridden.
  virtual Identified identify(Handle dir, std::string_view name, DirectoryId* id) {
    (void)dir;
    (void)name;
    (void)id;
    return Identified::unknown;
  }

  virtual void close(Handle handle) = 0;
};

/// The open directories of a walk, shared by every lister reading the tree
/// (it is safe to use from several threads). The walk goes level by level,
/// so a directory's children are listed one level after the directory
/// itself: a directory listed with children is kept open until each of
/// them has been opened relative to it, then closed. So each directory is
/// opened once, by one short name, as long as the budget holds the
/// directories of a level that have children.
///
/// At most `budget` handles are kept. Beyond it a listed directory is
/// closed, and each of its children is opened from the nearest kept
/// ancestor (the top when there is none) by the names between, in as few
/// opens as longest() allows: one open still, with a few more names for
/// the kernel to look up. For example, under a budget of 0, "a/b/c" is
/// opened as "a/b/c" from the top.
class DirectoryCache {
 public:
  using Handle = DirectoryAccess::Handle;
  using Opened = DirectoryAccess::Opened;

  DirectoryCache(DirectoryAccess& access, std::size_t budget);
  ~DirectoryCache();
  DirectoryCache(const DirectoryCache&) = delete;
  DirectoryCache& operator=(const DirectoryCache&) = delete;

  /// Opens the directory `dir` of `tree`. When the process is out of
  /// descriptors, what is kept is closed and the open tried again.
  Opened open(const Directories& tree, std::uint32_t dir, Handle* opened);

  /// Gives back the handle that open() gave for `dir` once it has been
  /// listed: kept for its `children` directories still to be opened below
  /// it while the budget has room, closed otherwise.
  void done(const Directories& tree, std::uint32_t dir, Handle handle, std::size_t children);

  /// How many handles are kept now.
  std::size_t kept() const;

  DirectoryAccess& access() const { return access_; }

  /// How many times, a millisecond apart, an open that found no descriptor
  /// left is tried again once nothing kept can be closed.
  static constexpr int kExhaustedWaits = 50;

 private:
  // The kept handles lie in shards, each with a lock of its own, so that
  // listers on many threads seldom wait for one another.
  static constexpr std::size_t kShards = 64;
  // Kept handles are counted by depth, up to this one (deeper ones with
  // it), so that a reopen looks up only the depths that hold any.
  static constexpr std::size_t kDepths = 512;

  struct Kept {
    Handle handle;
    std::size_t children;  // still to be opened
    std::size_t depth;
    int users = 0;  // opening a child below it now
  };
  struct alignas(64) Shard {
    std::mutex mutex;
    std::unordered_map<std::uint32_t, Kept> kept;
  };

  Shard& shard_of(std::uint32_t dir) const;
  // Takes a kept handle for use, or returns false.
  bool take(std::uint32_t dir, Handle* handle);
  // Gives back a handle taken, one child of it opened when `child_opened`.
  void give_back(std::uint32_t dir, bool child_opened);
  // Opens `dir`, which lies `depth` levels down, from its nearest kept
  // ancestor.
  Opened reopen(const Directories& tree, std::uint32_t dir, std::size_t depth, Handle* opened);
  Opened open_below(const Handle* base, std::string_view relative, Handle* opened);
  // Keeps `handle`, when there is room.
  bool keep(std::uint32_t dir, Handle handle, std::size_t children, std::size_t depth);
  // Takes a place in the budget, or returns false.
  bool take_room();
  // Closes every kept handle nobody is using; false when there was none.
  bool close_unused();
  // Closes and forgets a kept handle; its shard is locked.
  void forget(Shard& shard, std::unordered_map<std::uint32_t, Kept>::iterator at);

  DirectoryAccess& access_;
  const std::size_t budget_;
  const std::unique_ptr<Shard[]> shards_;
  std::atomic<std::size_t> count_{0};
  const std::unique_ptr<std::atomic<std::size_t>[]> at_depth_;
};

/// A lister over a DirectoryCache, one for each thread that reads the
/// tree. A directory that is no longer there is no failure: it has no
/// entries. One that is there and cannot be read is.
///
/// It asks the directory's identity and, for the candidates among its
/// subdirectories, whether they may be entered and their identities, of
/// the handle it holds.
/// `owner`, when given, is kept alive as long as the lister: what owns
/// the cache, for a lister whose read outlives the walk that asked for it.
class CachedLister final : public Lister {
 public:
  explicit CachedLister(DirectoryCache& cache, std::shared_ptr<void> owner = nullptr)
      : cache_(cache), owner_(std::move(owner)) {}

  bool list(const Directories& tree, std::uint32_t dir, EntrySink& sink) override;

 private:
  DirectoryCache& cache_;
  std::shared_ptr<void> owner_;
};

/// Descriptors that a run needs besides those of its listers: the standard
/// ones, the picker's, its list and its private directory, and some to
/// spare for what the caller holds.
constexpr std::size_t kReservedDescriptors = 24;

/// The most descriptors one lister holds at once besides those kept by the
/// cache: the directory it reads and, while it reopens one, two more.
constexpr std::size_t kListerDescriptors = 4;

/// How many listers may read at once under a limit of `limit` open
/// descriptors: `wanted`, or fewer, so that at least as many descriptors
/// are left for the cache as all the listers hold; at least 1.
int listers_within(std::size_t limit, int wanted);

/// How many descriptors the cache may keep under a limit of `limit` with
/// `listers` listers; 0 when there is no room.
std::size_t descriptor_budget(std::size_t limit, int listers);

}  // namespace kav

#endif  // KAV_FINDER_DIRECTORY_CACHE_H_
