#ifndef KAV_TESTS_VIRTUAL_TREE_H_
#define KAV_TESTS_VIRTUAL_TREE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lister.h"

namespace kavtest {

/// A directory tree in memory, listed the way a real one is: entries come
/// in the order they were added (not sorted), files and links among them.
/// Each directory tells its identity before its entries, as on POSIX: one
/// device, and a number of its own, unless mounted or bound otherwise; and
/// its subdirectories' when asked (OpenDirectory::identify()), or, with
/// `tells_identities`, as the listing gives them, as on Windows.
class VirtualTree : public kav::Lister {
 public:
  enum class Kind { directory, file, link };

  /// Adds the entry at `path` ("a/b/c": its parents become directories).
  void add(const std::string& path, Kind kind = Kind::directory) {
    std::string parent;
    std::size_t from = 0;
    for (;;) {
      const std::size_t slash = path.find('/', from);
      const std::string name =
          path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
      const bool last = slash == std::string::npos;
      std::vector<Entry>& entries = dirs_[parent];
      // Numbered as made, so that every copy of the tree numbers alike.
      inodes_.emplace(parent, inodes_.size() + 1);
      bool known = false;
      for (const Entry& entry : entries) known = known || entry.name == name;
      if (!known) entries.push_back(Entry{name, last ? kind : Kind::directory});
      if (last) {
        if (kind == Kind::directory) inodes_.emplace(path, inodes_.size() + 1);
        break;
      }
      parent = parent.empty() ? name : parent + "/" + name;
      from = slash + 1;
    }
  }

  /// Makes the directory at `path` fail to be read, as one without rights,
  /// or after it gave its first `after` entries, as an I/O error after the
  /// first piece of a listing.
  void make_unreadable(const std::string& path, std::size_t after = 0) { unreadable_[path] = after; }

  /// Makes the directory at `path` one this user may not enter.
  void make_unenterable(const std::string& path) { unenterable_.push_back(path); }

  /// Makes the directory at `path` one that is listed but gone by the time
  /// its identity is asked for.
  void make_gone(const std::string& path) { gone_.push_back(path); }

  /// Puts the directory at `path`, and all below it, on a device of its
  /// own, as a file system mounted there.
  void mount(const std::string& path) { mounts_[path] = mounts_.size() + 2; }

  /// Shows the directory at `target` ("" for the top) at `path` too, with
  /// its identity and entries, as `mount --bind target path` does; a target
  /// above `path` makes a tree without end.
  void bind(const std::string& path, const std::string& target) {
    add(path);
    binds_[path] = target;
  }

  /// Makes `path` a symbolic link to the directory `target` ("" for the
  /// top): passed over, unless the sink follows links; then it leads to
  /// `target`, identity and entries, and every directory is told with its
  /// identity.
  void link(const std::string& path, const std::string& target) {
    add(path, Kind::link);
    binds_[path] = target;
  }

  /// Called as each directory is about to be listed, with its path ("" for
  /// the top); it stands for a directory that takes long to read.
  std::function<void(const std::string&)> on_list;

  /// The identity of the directory at `path`, as the tree tells it.
  kav::DirectoryId identity(const std::string& path) const { return id_of(bound(path)); }

  /// Every directory listed so far, in order.
  std::vector<std::string> listed;
  /// Every name whose type the walk wanted to know, in order.
  std::vector<std::string> looked_at;
  /// Every path whose identity was asked for (OpenDirectory::identify()).
  std::vector<std::string> identified;
  /// Whether the listing gives each directory with its identity.
  bool tells_identities = false;

  bool list(const kav::Directories& tree, std::uint32_t dir, kav::EntrySink& sink) override {
    std::vector<std::string_view> path;
    tree.path(dir, path);
    std::string key;
    for (std::string_view name : path) key += (key.empty() ? "" : "/") + std::string(name);
    listed.push_back(key);
    if (on_list) on_list(key);
    const std::string shown = bound(key);
    // Nothing there (a link to nothing): no directory to read.
    if (!key.empty() && inodes_.count(shown) == 0) return true;
    const auto bad = unreadable_.find(shown);
    const std::size_t most = bad != unreadable_.end() ? bad->second : SIZE_MAX;
    if (most == 0) return false;
    Open open(*this, key);
    kav::DirectoryId id = id_of(shown);
    id.mount_root = mount_root(key);
    if (!sink.entering(id, open)) return true;
    std::size_t given = 0;
    const bool following = sink.following();
    for (const Entry& entry : dirs_[shown]) {
      if (given++ == most) return false;
      if (!sink.wanted(entry.name)) {
        if (entry.kind == Kind::directory) sink.passed_over(entry.name, false);
        continue;
      }
      const std::string child = key.empty() ? entry.name : key + "/" + entry.name;
      looked_at.push_back(child);
      if (following && entry.kind != Kind::file) {
        // A link to nothing leads to no directory.
        if (inodes_.count(bound(child)) == 0) continue;
        sink.directory_at(entry.name, id_of(bound(child)));
      } else if (entry.kind == Kind::directory && tells_identities) {
        sink.directory_listed(entry.name, id_of(bound(child)));
      } else if (entry.kind == Kind::directory) {
        sink.directory(entry.name);
      } else if (entry.kind == Kind::link) {
        sink.passed_over(entry.name, true);
      }
    }
    sink.ended(open);
    return true;
  }

 private:
  struct Entry {
    std::string name;
    Kind kind;
  };

  // The directory at `key`, as a sink asks it while it is listed.
  class Open final : public kav::OpenDirectory {
   public:
    Open(VirtualTree& tree, std::string key) : tree_(tree), key_(std::move(key)) {}
    bool above_is(const kav::DirectoryId& id, std::size_t levels) override {
      std::string at = key_;
      for (std::size_t level = 0; level < levels && !at.empty(); ++level) {
        const std::size_t slash = at.rfind('/');
        at = slash == std::string::npos ? "" : at.substr(0, slash);
        if (tree_.id_of(tree_.bound(at)) == id) return true;
      }
      return false;
    }
    bool enterable(std::string_view name) override {
      const std::string shown =
          tree_.bound(key_.empty() ? std::string(name) : key_ + "/" + std::string(name));
      return std::find(tree_.unenterable_.begin(), tree_.unenterable_.end(), shown) ==
             tree_.unenterable_.end();
    }
    kav::Identified identify(std::string_view name, kav::DirectoryId* id) override {
      const std::string path = key_.empty() ? std::string(name) : key_ + "/" + std::string(name);
      tree_.identified.push_back(path);
      const std::string shown = tree_.bound(path);
      if (std::find(tree_.gone_.begin(), tree_.gone_.end(), shown) != tree_.gone_.end())
        return kav::Identified::gone;
      *id = tree_.id_of(shown);
      return kav::Identified::known;
    }

   private:
    VirtualTree& tree_;
    std::string key_;
  };

  // Whether the directory at `key` is where a file system is mounted or a
  // directory bound: its parent as shown, with its name, is one of those.
  bool mount_root(const std::string& key) const {
    if (key.empty()) return true;
    const std::size_t slash = key.rfind('/');
    const std::string parent = slash == std::string::npos ? "" : bound(key.substr(0, slash));
    const std::string at =
        (parent.empty() ? "" : parent + "/") + key.substr(slash == std::string::npos ? 0 : slash + 1);
    return binds_.count(at) != 0 || mounts_.count(at) != 0;
  }
  // The directory that `key` shows, binds followed.
  std::string bound(std::string key) const {
    for (bool again = true; again;) {
      again = false;
      for (const auto& [path, target] : binds_) {
        if (key != path && key.rfind(path + "/", 0) != 0) continue;
        const std::string rest = key.substr(path.size());
        key = target.empty() ? (rest.empty() ? "" : rest.substr(1)) : target + rest;
        again = true;
        break;
      }
    }
    return key;
  }

  kav::DirectoryId id_of(const std::string& key) const {
    std::uint64_t device = 1;
    std::size_t longest = 0;
    for (const auto& [path, number] : mounts_) {
      if ((key == path || key.rfind(path + "/", 0) == 0) && path.size() + 1 > longest) {
        device = number;
        longest = path.size() + 1;
      }
    }
    const auto known = inodes_.find(key);
    return kav::DirectoryId{device, known != inodes_.end() ? known->second : 0};
  }

  std::map<std::string, std::vector<Entry>> dirs_;
  std::map<std::string, std::size_t> unreadable_;
  std::vector<std::string> unenterable_;
  std::vector<std::string> gone_;
  std::map<std::string, std::uint64_t> mounts_;
  std::map<std::string, std::string> binds_;
  std::map<std::string, std::uint64_t> inodes_;
};

}  // namespace kavtest

#endif  // KAV_TESTS_VIRTUAL_TREE_H_
