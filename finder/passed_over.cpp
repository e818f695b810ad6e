#include "passed_over.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string_view>
#include <unordered_set>

namespace kav {

namespace {

// The directories the look knows: each door's path, name by name, and
// what lies below the doors, as it is found.
class Known final : public Directories {
 public:
  Known() { add("", 0); }

  std::string_view name(std::uint32_t dir) const override { return nodes_[dir].name; }
  std::uint32_t parent(std::uint32_t dir) const override { return nodes_[dir].parent; }
  std::size_t depth(std::uint32_t dir) const override { return nodes_[dir].depth; }

  std::uint32_t add(std::string_view name, std::uint32_t parent) {
    const std::size_t level = nodes_.empty() ? 0 : nodes_[parent].depth + 1;
    nodes_.push_back(Node{std::string(name), parent, level});
    return static_cast<std::uint32_t>(nodes_.size() - 1);
  }

 private:
  struct Node {
    std::string name;
    std::uint32_t parent;
    std::size_t depth;
  };
  std::deque<Node> nodes_;
};

struct IdHash {
  std::size_t operator()(const DirectoryId& id) const {
    return std::hash<std::uint64_t>()(id.inode * 0x9e3779b97f4a7c15ULL ^ id.device);
  }
};

// What one directory below a door holds, as the walk would take it.
class Children final : public EntrySink {
 public:
  Children(const WalkLimits& limits, std::unordered_set<DirectoryId, IdHash>& entered)
      : limits_(limits), entered_(entered) {}

  bool wanted(std::string_view name) override {
    if (name.empty() || name[0] != '.') return true;
    return limits_.hidden && name.substr(0, kPrivatePrefix.size()) != kPrivatePrefix;
  }
  bool hidden_wanted() const override { return limits_.hidden; }
  bool following() const override { return limits_.follow; }
  bool entering(const DirectoryId& id, OpenDirectory& open) override {
    (void)open;
    opened = true;
    // A directory seen before, through another door or a loop, once only.
    declined = !entered_.insert(id).second;
    return !declined;
  }
  void directory(std::string_view name) override { names.emplace_back(name); }

  std::vector<std::string> names;
  bool opened = false;
  bool declined = false;

 private:
  const WalkLimits& limits_;
  std::unordered_set<DirectoryId, IdHash>& entered_;
};

// Tells the starting directory's identity, and reads nothing of it.
class StartOnly final : public EntrySink {
 public:
  explicit StartOnly(std::unordered_set<DirectoryId, IdHash>& entered) : entered_(entered) {}
  bool wanted(std::string_view name) override {
    (void)name;
    return false;
  }
  bool entering(const DirectoryId& id, OpenDirectory& open) override {
    (void)open;
    entered_.insert(id);
    return false;
  }
  void directory(std::string_view name) override { (void)name; }

 private:
  std::unordered_set<DirectoryId, IdHash>& entered_;
};

bool has_control(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 1 && byte <= 31) || byte == 127;
  });
}

}  // namespace

long count_below(Lister& lister, const Matcher& matcher, const std::vector<Door>& doors, bool links,
                 char separator, const WalkLimits& limits, long most_listed) {
  const NameSet skip(limits.skip);
  Known known;
  // Each directory once: a door back to the start leads nowhere new.
  std::unordered_set<DirectoryId, IdHash> entered;
  StartOnly start(entered);
  (void)lister.list(known, 0, start);
  struct Waiting {
    std::uint32_t dir;
    int progress;    // its parent's
    bool candidate;  // its name matches: it counts once it is entered, if it is
  };
  std::deque<Waiting> waiting;
  for (const Door& door : doors) {
    if (door.link != links) continue;
    std::uint32_t at = 0;
    for (std::size_t from = 0; from <= door.path.size();) {
      std::size_t end = door.path.find(separator, from);
      if (end == std::string::npos) end = door.path.size();
      at = known.add(std::string_view(door.path).substr(from, end - from), at);
      from = end + 1;
    }
    waiting.push_back(Waiting{at, door.progress, matcher.matches(door.progress, known.name(at))});
  }
  long found = 0;
  for (long listed = 0; !waiting.empty() && listed < most_listed; ++listed) {
    const Waiting next = waiting.front();
    waiting.pop_front();
    const std::string_view name = known.name(next.dir);
    const std::size_t depth = known.depth(next.dir);
    Children children(limits, entered);
    const bool read = lister.list(known, next.dir, children);
    // A directory seen before counts no more; a hidden door is a directory
    // by its listing, read or not, and a link one if it opened.
    if (children.declined || (links && !children.opened && read)) continue;
    if (next.candidate) ++found;
    if (depth >= limits.depth) continue;
    const int progress = matcher.advance(next.progress, name);
    for (const std::string& child : children.names) {
      if (has_control(child)) continue;
      const bool candidate = matcher.matches(progress, child);
      // The last level allowed is not read, nor what the walk skips.
      if (depth + 1 < limits.depth && !skip.holds(child)) {
        waiting.push_back(Waiting{known.add(child, next.dir), progress, candidate});
      } else if (candidate) {
        ++found;
      }
    }
  }
  return found;
}

}  // namespace kav
