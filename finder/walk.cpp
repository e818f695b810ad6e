// The walk: breadth first, one level at a time, handing on each
// directory's candidates as soon as it has been listed.
//
// The order. Candidates come shallowest first, and those of one depth in
// the byte order of their paths (bytes compared as unsigned, names joined
// by kOrderSeparator on every platform). To hand each directory's
// candidates on as soon as it is listed, the walk lists a level in that
// order, and so it must know the order of a level before listing it. One
// sort per directory gives it, with two orders of its children's names:
//   - as candidates, plain byte order ("foo" before "foo-bar"): the parent
//     part of their paths is the same, so this is the order of the paths;
//   - as parents, byte order with the separator after each name ("foo-bar/"
//     before "foo/", since '-' < '/'): the order of their children's paths.
// The children are kept in parent order, so a level listed in parent order
// gives the next level in parent order too: two paths of one depth under
// different parents part where the parents do, and that was settled when
// the parents were put in order.
//
// Worked example: the top holds foo.d, foo and foo-bar; foo holds x and a;
// foo-bar holds x; foo.d holds y.
//
//   level 1 as listed              foo.d   foo       foo-bar
//   handed on, as candidates       foo     foo-bar   foo.d
//   kept, as parents               foo-bar foo.d     foo
//   level 2 listed in that order:  foo-bar: x   foo.d: y   foo: x a
//   handed on                      foo-bar/x  foo.d/y  foo/a  foo/x
//
// which is byte order of the paths: "foo-bar/x" < "foo.d/y" < "foo/a".

#include "walk.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace kav {

namespace {

// Every name seen, end to end, in blocks that never move, so that the
// store grows without copying what it holds.
class NameStore {
 public:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;

  /// Keeps `name` (at most kBlock bytes) and returns where it lies.
  std::uint64_t add(std::string_view name) {
    if (blocks_.empty() || kBlock - used_ < name.size()) {
      blocks_.push_back(std::make_unique<char[]>(kBlock));
      used_ = 0;
    }
    const std::uint64_t at = (static_cast<std::uint64_t>(blocks_.size() - 1) << 32) | used_;
    std::copy(name.begin(), name.end(), blocks_.back().get() + used_);
    used_ += name.size();
    return at;
  }

  std::string_view get(std::uint64_t at, std::size_t size) const {
    return {blocks_[at >> 32].get() + (at & 0xffffffffu), size};
  }

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = 0;
};

struct Node {
  std::uint64_t name_at;
  std::uint32_t parent;
  std::uint16_t name_size;
  std::uint8_t progress;
  std::uint8_t flags;
};

// Node::flags
constexpr std::uint8_t kControlled = 1;  // its path holds a control character
constexpr std::uint8_t kSkipped = 2;     // not gone into: its name is skipped

bool has_control(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 1 && byte <= 31) || byte == 127;
  });
}

// Paths are ordered as if their names were joined by this, whatever
// separator they are handed on with, so the order is the same everywhere.
constexpr char kOrderSeparator = '/';

// A candidate's place among its siblings: plain byte order of the names,
// which is that of their paths. (std::string_view compares bytes as
// unsigned char.)
bool before_as_candidate(std::string_view a, std::string_view b) { return a < b; }

// A directory's place among its siblings as the parent of the next level:
// byte order of its name with the separator after it, which is the order
// of its children's paths.
bool before_as_parent(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  const int head = a.substr(0, common).compare(b.substr(0, common));
  if (head != 0) return head < 0;
  if (a.size() == b.size()) return false;
  // One is a prefix of the other; the separator stands where the shorter ends.
  const auto byte = [](char c) { return static_cast<unsigned char>(c); };
  if (a.size() < b.size()) return byte(kOrderSeparator) < byte(b[common]);
  return byte(a[common]) < byte(kOrderSeparator);
}

class Walk : public EntrySink {
 public:
  // How many directories past the one being listed are announced.
  static constexpr std::size_t kAhead = 256;

  Walk(Lister& lister, const Matcher& matcher, CandidateSink& sink, char separator, const WalkLimits& limits)
      : lister_(lister),
        matcher_(matcher),
        sink_(sink),
        separator_(separator),
        depth_(limits.depth),
        skip_(limits.skip),
        skipping_(!limits.skip.empty()),
        one_file_system_(limits.one_file_system) {}

  bool run() {
    nodes_.push_back(Node{names_.add(""), 0, 0, 0, 0});
    std::size_t level_begin = 0;
    std::size_t level_end = 1;
    // The directories of a level are read only when their children are
    // within the depth: those of the last level are candidates unread.
    for (std::size_t level = 0; level_begin < level_end && level < depth_; ++level) {
      std::size_t announced = level_begin;
      for (std::size_t parent = level_begin; parent < level_end; ++parent) {
        if ((nodes_[parent].flags & kSkipped) != 0) continue;
        // The lister may read a little ahead of the walk.
        for (; announced < level_end && announced <= parent + kAhead; ++announced) {
          if ((nodes_[announced].flags & kSkipped) != 0) continue;
          path_of(static_cast<std::uint32_t>(announced), ahead_);
          lister_.announce(ahead_, *this);
        }
        if (!list_one(static_cast<std::uint32_t>(parent))) return false;
      }
      level_begin = level_end;
      level_end = nodes_.size();
    }
    return true;
  }

  bool wanted(std::string_view name) override { return name.empty() || name[0] != '.'; }

  bool entering(const DirectoryId& id) override {
    entered_ = id;
    known_ = true;
    if (parent_ == 0) {
      start_device_ = id.device;
      return true;
    }
    declined_ = (one_file_system_ && id.device != start_device_) || is_ancestor(id);
    return !declined_;
  }

  void directory(std::string_view name) override {
    if (declined_) return;
    if (nodes_.size() >= UINT32_MAX || name.size() > UINT16_MAX) throw std::bad_alloc();
    const Node& parent = nodes_[parent_];
    const int progress = matcher_.advance(parent.progress, name);
    std::uint8_t flags = (parent.flags & kControlled) != 0 || has_control(name) ? kControlled : 0;
    if (skipping_ && skip_.holds(name)) flags |= kSkipped;
    nodes_.push_back(Node{names_.add(name), parent_, static_cast<std::uint16_t>(name.size()),
                          static_cast<std::uint8_t>(std::min(progress, 255)), flags});
  }

 private:
  std::string_view name_of(const Node& node) const { return names_.get(node.name_at, node.name_size); }

  // The names from the starting directory down to `dir`, outermost first.
  void path_of(std::uint32_t dir, std::vector<std::string_view>& path) const {
    path.clear();
    for (std::uint32_t at = dir; at != 0; at = nodes_[at].parent) path.push_back(name_of(nodes_[at]));
    std::reverse(path.begin(), path.end());
  }

  // `path`'s names joined by the separator.
  std::string_view joined(const std::vector<std::string_view>& path) {
    joined_.clear();
    for (std::string_view name : path) {
      if (!joined_.empty()) joined_.push_back(separator_);
      joined_.append(name);
    }
    return joined_;
  }

  // Whether `id` is that of an ancestor of the directory being listed
  // (which is below the start). Only directories with subdirectories have
  // their identities kept, and every ancestor has subdirectories.
  bool is_ancestor(const DirectoryId& id) const {
    std::uint32_t at = parent_;
    do {
      at = nodes_[at].parent;
      const auto kept = std::lower_bound(parents_.begin(), parents_.end(), at);
      if (kept != parents_.end() && *kept == at &&
          parent_ids_[static_cast<std::size_t>(kept - parents_.begin())] == id)
        return true;
    } while (at != 0);
    return false;
  }

  // Lists one directory, puts its children in order and hands on those
  // that are candidates.
  bool list_one(std::uint32_t parent) {
    path_of(parent, path_);

    parent_ = parent;
    known_ = false;
    declined_ = false;
    const std::size_t first = nodes_.size();
    if (!lister_.list(path_, *this)) sink_.unreadable(joined(path_));  // and passed over
    // Directories are listed in the order of their indexes, so the kept
    // identities stay in that order.
    if (known_ && nodes_.size() > first) {
      parents_.push_back(parent);
      parent_ids_.push_back(entered_);
    }
    const auto children = nodes_.begin() + static_cast<std::ptrdiff_t>(first);
    std::sort(children, nodes_.end(),
              [this](const Node& a, const Node& b) { return before_as_parent(name_of(a), name_of(b)); });
    if (!hand_on(first)) return false;
    return sink_.listed();
  }

  bool hand_on(std::size_t first) {
    const int parent_progress = nodes_[parent_].progress;
    matched_.clear();
    for (std::size_t child = first; child < nodes_.size(); ++child) {
      if (matcher_.matches(parent_progress, name_of(nodes_[child]))) matched_.push_back(child);
    }
    if (matched_.empty()) return true;
    std::sort(matched_.begin(), matched_.end(), [this](std::size_t a, std::size_t b) {
      return before_as_candidate(name_of(nodes_[a]), name_of(nodes_[b]));
    });
    std::string& path = joined_;
    path.clear();
    for (std::string_view name : path_) {
      path.append(name);
      path.push_back(separator_);
    }
    const std::size_t stem = path.size();
    for (std::size_t child : matched_) {
      const Node& node = nodes_[child];
      if ((node.flags & kControlled) != 0) {
        sink_.left_out();
        continue;
      }
      path.resize(stem);
      path.append(name_of(node));
      if (!sink_.candidate(path)) return false;
    }
    return true;
  }

  Lister& lister_;
  const Matcher& matcher_;
  CandidateSink& sink_;
  const char separator_;
  const std::size_t depth_;
  const NameSet skip_;
  const bool skipping_;
  const bool one_file_system_;
  NameStore names_;
  std::deque<Node> nodes_;
  std::uint32_t parent_ = 0;  // the directory being listed
  // The directories with subdirectories, in index order, and their
  // identities: the ancestors that a directory is compared with.
  std::vector<std::uint32_t> parents_;
  std::vector<DirectoryId> parent_ids_;
  std::uint64_t start_device_ = 0;
  // The directory being listed: its identity, when the lister told it, and
  // whether it is not gone into after all.
  DirectoryId entered_;
  bool known_ = false;
  bool declined_ = false;
  std::vector<std::string_view> path_;
  std::vector<std::string_view> ahead_;
  std::vector<std::size_t> matched_;
  std::string joined_;
};

}  // namespace

bool walk(Lister& lister, const Matcher& matcher, CandidateSink& sink, char separator,
          const WalkLimits& limits) {
  // Whatever ends the walk, nothing may go on reading for it once it is gone.
  struct Withdraw {
    Lister& lister;
    ~Withdraw() { lister.withdraw(); }
  };
  Walk walk(lister, matcher, sink, separator, limits);
  const Withdraw withdraw{lister};
  return walk.run();
}

}  // namespace kav
