#ifndef KAV_FINDER_LISTER_H_
#define KAV_FINDER_LISTER_H_

#include <string_view>
#include <vector>

namespace kav {

/// Receives the entries of one directory as it is listed.
class EntrySink {
 public:
  virtual ~EntrySink() = default;

  /// Whether an entry of this name matters at all. Asked first, before
  /// anything more is learnt about the entry (such as whether it is a
  /// directory), so that passing a name over costs nothing.
  virtual bool wanted(std::string_view name) = 0;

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
