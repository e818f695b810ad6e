#ifndef KAV_TESTS_VIRTUAL_TREE_H_
#define KAV_TESTS_VIRTUAL_TREE_H_

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lister.h"

namespace kavtest {

/// A directory tree in memory, listed the way a real one is: entries come
/// in the order they were added (not sorted), files and links among them.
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
      bool known = false;
      for (const Entry& entry : entries) known = known || entry.name == name;
      if (!known) entries.push_back(Entry{name, last ? kind : Kind::directory});
      if (last) break;
      parent = parent.empty() ? name : parent + "/" + name;
      from = slash + 1;
    }
  }

  /// Makes the directory at `path` fail to be read, as one without rights.
  void make_unreadable(const std::string& path) { unreadable_.push_back(path); }

  /// Called as each directory is about to be listed, with its path ("" for
  /// the top); it stands for a directory that takes long to read.
  std::function<void(const std::string&)> on_list;

  /// Every directory listed so far, in order.
  std::vector<std::string> listed;
  /// Every name whose type the walk wanted to know, in order.
  std::vector<std::string> looked_at;

  bool list(const std::vector<std::string_view>& path, kav::EntrySink& sink) override {
    std::string key;
    for (std::string_view name : path) key += (key.empty() ? "" : "/") + std::string(name);
    listed.push_back(key);
    if (on_list) on_list(key);
    for (const std::string& bad : unreadable_) {
      if (bad == key) return false;
    }
    for (const Entry& entry : dirs_[key]) {
      if (!sink.wanted(entry.name)) continue;
      looked_at.push_back(key.empty() ? entry.name : key + "/" + entry.name);
      if (entry.kind == Kind::directory) sink.directory(entry.name);
    }
    return true;
  }

 private:
  struct Entry {
    std::string name;
    Kind kind;
  };
  std::map<std::string, std::vector<Entry>> dirs_;
  std::vector<std::string> unreadable_;
};

}  // namespace kavtest

#endif  // KAV_TESTS_VIRTUAL_TREE_H_
