#ifndef KAV_FINDER_LISTER_H_
#define KAV_FINDER_LISTER_H_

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

  bool operator==(const DirectoryId& other) const { return device == other.device && inode == other.inode; }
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
  /// device and inode cost one call on what it has open anyway). Returns
  /// false when the directory is not to be gone into: the lister then
  /// gives none of its entries and need not read them. A sink that passes
  /// entries on passes this on too.
  virtual bool entering(const DirectoryId& id) = 0;

  /// A wanted entry that is a directory of its own: never a symbolic link
  /// (or, on Windows, any other reparse point).
  virtual void directory(std::string_view name) = 0;
};

/// The directory tree, as the walk reads it: abstract so that tests can
/// walk a tree in memory. PosixLister and WindowsLister read the real one.
class Lister {
 public:
  virtual ~Lister() = default;

  /// Lists the directory reached from the starting directory through
  /// `path`, its names outermost first (empty: the starting directory
  /// itself), giving each entry but "." and ".." to `sink`. Returns false
  /// when the directory cannot be read; what it gave before then stands.
  virtual bool list(const std::vector<std::string_view>& path, EntrySink& sink) = 0;

  /// Says that `path` will be listed with `sink`, after every directory
  /// announced before it, so that it may be read ahead. The walk may stop
  /// before it lists what it announced; it then calls withdraw(). Does
  /// nothing unless overridden.
  virtual void announce(const std::vector<std::string_view>& path, EntrySink& sink) {
    (void)path;
    (void)sink;
  }

  /// Forgets what was announced and not listed, and returns once nothing
  /// of it is being read: the sinks given with it are going away.
  virtual void withdraw() {}
};

}  // namespace kav

#endif  // KAV_FINDER_LISTER_H_
