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
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kav {

namespace {

// An array that grows by chunks that never move, through a table of them
// made once: what it holds may be read on other threads while it grows
// (what was there before they were told of it).
template <typename T, unsigned kBits, std::size_t kMost>
class Stable {
 public:
  static constexpr std::size_t kChunk = std::size_t{1} << kBits;
  static constexpr std::size_t kChunks = kMost / kChunk;

  // The table is zeroed by calloc, so that only the part in use costs
  // memory.
  Stable() : chunks_(static_cast<T**>(std::calloc(kChunks, sizeof(T*)))) {
    if (chunks_ == nullptr) throw std::bad_alloc();
  }
  ~Stable() {
    for (std::size_t i = 0; i < kChunks && chunks_[i] != nullptr; ++i) delete[] chunks_[i];
    std::free(chunks_);
  }
  Stable(const Stable&) = delete;
  Stable& operator=(const Stable&) = delete;

  std::size_t size() const { return size_; }
  T& operator[](std::size_t i) { return chunks_[i >> kBits][i & (kChunk - 1)]; }
  const T& operator[](std::size_t i) const { return chunks_[i >> kBits][i & (kChunk - 1)]; }

  void push_back(const T& value) {
    if (size_ >= kMost) throw std::bad_alloc();
    T*& chunk = chunks_[size_ >> kBits];
    if (chunk == nullptr) chunk = new T[kChunk];
    chunk[size_ & (kChunk - 1)] = value;
    ++size_;
  }

 private:
  T** chunks_;
  std::size_t size_ = 0;
};

// Every name kept, end to end, in blocks that never move.
class NameStore {
 public:
  static constexpr unsigned kBlockBits = 20;
  static constexpr std::size_t kBlock = std::size_t{1} << kBlockBits;

  /// Keeps `name` (shorter than kBlock) and returns where it lies.
  std::uint32_t add(std::string_view name) {
    if (blocks_.size() == 0 || kBlock - used_ < name.size()) {
      blocks_.push_back(Block{});
      blocks_[blocks_.size() - 1].bytes = new char[kBlock];
      used_ = 0;
    }
    const auto at = static_cast<std::uint32_t>(((blocks_.size() - 1) << kBlockBits) | used_);
    std::copy(name.begin(), name.end(), blocks_[blocks_.size() - 1].bytes + used_);
    used_ += name.size();
    return at;
  }

  std::string_view get(std::uint32_t at, std::size_t size) const {
    return {blocks_[at >> kBlockBits].bytes + (at & (kBlock - 1)), size};
  }

  ~NameStore() {
    for (std::size_t i = 0; i < blocks_.size(); ++i) delete[] blocks_[i].bytes;
  }

 private:
  struct Block {
    char* bytes = nullptr;
  };
  // 4 GiB of names at most, as 32 bits say where one lies.
  Stable<Block, 8, (std::size_t{1} << 32) / kBlock> blocks_;
  std::size_t used_ = 0;
};

struct Node {
  std::uint32_t name_at;
  std::uint32_t parent;
  std::uint16_t name_size;
  std::uint8_t progress;
  std::uint8_t flags;
};

// Node::flags and Child::flags
constexpr std::uint8_t kControlled = 1;    // its path holds a control character
constexpr std::uint8_t kSkipped = 2;       // not gone into: its name is skipped
constexpr std::uint8_t kNotEnterable = 4;  // a candidate this user may not enter
constexpr std::uint8_t kUnidentified = 8;  // a candidate whose identity could not be had
constexpr std::uint8_t kGone = 16;         // a candidate no longer there when it was identified

// The directories found, by number, as the walk's thread adds them and
// the readers read those they were given.
class Tree final : public Directories {
 public:
  std::string_view name(std::uint32_t dir) const override {
    const Node& at = nodes_[dir];
    return names_.get(at.name_at, at.name_size);
  }
  std::uint32_t parent(std::uint32_t dir) const override { return nodes_[dir].parent; }
  std::size_t depth(std::uint32_t dir) const override {
    // The last level that starts at or before it.
    std::size_t low = 0;
    std::size_t high = levels_.load(std::memory_order_acquire);
    while (high - low > 1) {
      const std::size_t middle = low + (high - low) / 2;
      if (starts_[middle] <= dir) {
        low = middle;
      } else {
        high = middle;
      }
    }
    return low;
  }

  const Node& node(std::size_t dir) const { return nodes_[dir]; }
  std::size_t size() const { return nodes_.size(); }

  void add(std::string_view name, std::uint32_t parent, std::uint8_t progress, std::uint8_t flags) {
    if (nodes_.size() >= UINT32_MAX || name.size() > UINT16_MAX) throw std::bad_alloc();
    nodes_.push_back(
        Node{names_.add(name), parent, static_cast<std::uint16_t>(name.size()), progress, flags});
  }

  // Level `level` begins at directory `first`; said before any directory
  // of it is handed to a reader.
  void begin_level(std::size_t level, std::size_t first) {
    if (level != starts_.size()) return;
    starts_.push_back(static_cast<std::uint32_t>(first));
    levels_.store(starts_.size(), std::memory_order_release);
  }

 private:
  NameStore names_;
  Stable<Node, 16, std::size_t{1} << 32> nodes_;
  Stable<std::uint32_t, 12, std::size_t{1} << 24> starts_;
  std::atomic<std::size_t> levels_{0};
};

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

struct IdHash {
  std::size_t operator()(const DirectoryId& id) const {
    return std::hash<std::uint64_t>()(id.inode * 0x9e3779b97f4a7c15ULL ^ id.device);
  }
};

// How much of a directory's passed-over names is kept: what more they lead
// to is only ever told, and a directory of a million links tells little more.
constexpr std::size_t kMostDoorBytes = std::size_t{1} << 16;

// One subdirectory of a directory read, as a reader found it.
struct Child {
  std::uint32_t at;  // in Slot::names
  std::uint16_t size;
  std::uint8_t progress;
  std::uint8_t flags;
};

// One directory read, waiting for the walk to take it.
struct Slot {
  std::string names;                      // its subdirectories' names, end to end
  std::vector<Child> children;            // in the order of the next level
  std::vector<std::uint32_t> candidates;  // of children, in the order they are handed on
  std::vector<std::uint32_t> order;       // scratch space
  std::vector<Child> sorted;              // scratch space
  std::vector<DirectoryId> ids;           // where links are followed: the children's, in their order
  std::vector<DirectoryId> sorted_ids;    // scratch space
  std::vector<DirectoryId> told;          // where the listing told them: the children's, in their order
  std::vector<DirectoryId> sorted_told;   // scratch space
  std::vector<DirectoryId> listed;        // with identities wanted: the candidates', in their order
  std::string doors;  // the directories passed over, each with a kind byte first and a NUL after
  DirectoryId id;
  bool known = false;  // the lister told its identity
  bool readable = true;
  bool failed = false;  // memory ran out while it was read

  std::string_view name(const Child& child) const { return {names.data() + child.at, child.size}; }
  void clear() {
    names.clear();
    children.clear();
    candidates.clear();
    ids.clear();
    told.clear();
    listed.clear();
    doors.clear();
    known = false;
    readable = true;
    failed = false;
  }
};

// What each reader needs of its own: the matcher keeps scratch space.
struct ReaderTools {
  ReaderTools(Matcher words, NameSet names) : matcher(std::move(words)), skip(std::move(names)) {}
  Matcher matcher;
  NameSet skip;
};

// Everything the readers use, owned together, so that a read given up
// at a deadline can still end safely after the walk has gone.
class Job final : public ReadJob {
 public:
  Job(const Matcher& matcher, const WalkLimits& limits, std::size_t readers, std::size_t slots, bool identify)
      : skipping_(!limits.skip.empty()),
        one_file_system_(limits.one_file_system),
        hidden_(limits.hidden),
        follow_(limits.follow),
        identify_(identify),
        slots_(slots) {
    const NameSet skip(limits.skip);
    for (std::size_t i = 0; i < readers; ++i) tools_.push_back(std::make_unique<ReaderTools>(matcher, skip));
  }

  void read(std::size_t index, Lister& lister, std::size_t reader) noexcept override;

  Tree tree;
  Slot& slot(std::size_t index) { return slots_[index % slots_.size()]; }
  bool identifies() const { return identify_; }
  // The start's device, for -x: set by the walk before any directory
  // below the start is handed to a reader.
  std::uint64_t start_device = 0;

 private:
  class Collect;

  const bool skipping_;
  const bool one_file_system_;
  const bool hidden_;
  const bool follow_;
  const bool identify_;  // candidates are handed on with their identities
  std::vector<std::unique_ptr<ReaderTools>> tools_;
  std::vector<Slot> slots_;
};

// Keeps what a lister gives of one directory in its slot, then puts it in
// the walk's order, on the reader's thread.
class Job::Collect final : public EntrySink {
 public:
  Collect(Job& job, Slot& slot, std::uint32_t dir, ReaderTools& tools)
      : job_(job), slot_(slot), dir_(dir), parent_(job.tree.node(dir)), tools_(tools) {}

  // The names the walk passes over: those that begin with a dot, unless
  // hidden ones are wanted, and kav's own private directories' even then.
  bool wanted(std::string_view name) override {
    if (name.empty() || name[0] != '.') return true;
    return job_.hidden_ && name.substr(0, kPrivatePrefix.size()) != kPrivatePrefix;
  }
  bool hidden_wanted() const override { return job_.hidden_; }
  bool following() const override { return job_.follow_; }

  bool entering(const DirectoryId& id, OpenDirectory& open) override {
    slot_.id = id;
    slot_.known = true;
    if (dir_ == 0) return true;
    // Only a mount's root can be one of its own ancestors (a directory
    // bound inside itself); the others cost no more than this.
    declined_ = (job_.one_file_system_ && id.device != job_.start_device) ||
                (id.mount_root && open.above_is(id, job_.tree.depth(dir_)));
    return !declined_;
  }

  void directory(std::string_view name) override {
    if (declined_) return;
    if (name.size() > UINT16_MAX || slot_.names.size() > UINT32_MAX - name.size()) throw std::bad_alloc();
    slot_.children.push_back(
        Child{static_cast<std::uint32_t>(slot_.names.size()), static_cast<std::uint16_t>(name.size()), 0, 0});
    slot_.names.append(name);
  }

  void passed_over(std::string_view name, bool link) override {
    if (declined_ || name.substr(0, kPrivatePrefix.size()) == kPrivatePrefix || has_control(name)) return;
    if (name.find('\0') != std::string_view::npos || slot_.doors.size() > kMostDoorBytes) return;
    slot_.doors.push_back(link ? 'l' : 'h');
    slot_.doors.append(name);
    slot_.doors.push_back('\0');
  }

  void directory_at(std::string_view name, const DirectoryId& id) override {
    if (declined_) return;
    directory(name);
    slot_.ids.push_back(id);
  }

  void directory_listed(std::string_view name, const DirectoryId& id) override {
    if (declined_) return;
    directory(name);
    if (job_.identify_) slot_.told.push_back(id);
  }

  void ended(OpenDirectory& open) override { finish(&open); }

  // Matches, orders and, for candidates, asks whether they may be
  // entered, while `open` (when there is one) still holds the directory.
  void finish(OpenDirectory* open) {
    if (finished_) return;
    finished_ = true;
    Slot& slot = slot_;
    const std::size_t count = slot.children.size();
    if (count == 0) return;
    slot.order.resize(count);
    for (std::size_t i = 0; i < count; ++i) slot.order[i] = static_cast<std::uint32_t>(i);
    std::sort(slot.order.begin(), slot.order.end(), [&slot](std::uint32_t a, std::uint32_t b) {
      return before_as_parent(slot.name(slot.children[a]), slot.name(slot.children[b]));
    });
    slot.sorted.clear();
    // Identities for all or none: a lister that told some alone is not
    // one that follows links.
    const bool identified = slot.ids.size() == count;
    if (!identified) slot.ids.clear();
    slot.sorted_ids.clear();
    const bool told = slot.told.size() == count;
    if (!told) slot.told.clear();
    slot.sorted_told.clear();
    const int progress = parent_.progress;
    const bool controlled = (parent_.flags & kControlled) != 0;
    for (const std::uint32_t i : slot.order) {
      Child child = slot.children[i];
      const std::string_view name = slot.name(child);
      child.progress = static_cast<std::uint8_t>(std::min(tools_.matcher.advance(progress, name), 255));
      child.flags = controlled || has_control(name) ? kControlled : 0;
      if (job_.skipping_ && tools_.skip.holds(name)) child.flags |= kSkipped;
      if (tools_.matcher.matches(progress, name))
        slot.candidates.push_back(static_cast<std::uint32_t>(slot.sorted.size()));
      slot.sorted.push_back(child);
      if (identified) slot.sorted_ids.push_back(slot.ids[i]);
      if (told) slot.sorted_told.push_back(slot.told[i]);
    }
    slot.children.swap(slot.sorted);
    if (identified) slot.ids.swap(slot.sorted_ids);
    if (told) slot.told.swap(slot.sorted_told);
    std::sort(slot.candidates.begin(), slot.candidates.end(), [&slot](std::uint32_t a, std::uint32_t b) {
      return before_as_candidate(slot.name(slot.children[a]), slot.name(slot.children[b]));
    });
    if (open == nullptr && !job_.identify_) return;
    for (const std::uint32_t i : slot.candidates) {
      Child& child = slot.children[i];
      if ((child.flags & kControlled) == 0 && open != nullptr && !open->enterable(slot.name(child)))
        child.flags |= kNotEnterable;
      if (job_.identify_) identify(child, i, open);
    }
  }

  // Takes the identity of the candidate `child`, the child `i` of the
  // slot, into the slot's list: as the listing told it, or as the walk
  // goes into it where links are followed, else asked of `open` (for a
  // candidate that will be handed on). A candidate gone by now is not.
  void identify(Child& child, std::uint32_t i, OpenDirectory* open) {
    Slot& slot = slot_;
    DirectoryId id;
    Identified found = Identified::unknown;
    if (!slot.ids.empty()) {
      id = slot.ids[i];
      found = Identified::known;
    } else if (!slot.told.empty()) {
      id = slot.told[i];
      found = Identified::known;
    } else if (open != nullptr && (child.flags & (kControlled | kNotEnterable)) == 0) {
      found = open->identify(slot.name(child), &id);
    }
    slot.listed.push_back(id);
    if (found == Identified::gone) child.flags |= kGone;
    if (found == Identified::unknown) child.flags |= kUnidentified;
  }

 private:
  Job& job_;
  Slot& slot_;
  const std::uint32_t dir_;
  const Node parent_;
  ReaderTools& tools_;
  bool declined_ = false;
  bool finished_ = false;
};

void Job::read(std::size_t index, Lister& lister, std::size_t reader) noexcept {
  Slot& into = slot(index);
  into.clear();
  try {
    const auto dir = static_cast<std::uint32_t>(index);
    if ((tree.node(dir).flags & kSkipped) != 0) return;
    Collect collect(*this, into, dir, *tools_[reader]);
    into.readable = lister.list(tree, dir, collect);
    collect.finish(nullptr);
  } catch (...) {
    into.failed = true;
  }
}

class Walk {
 public:
  Walk(Lister& lister, const Matcher& matcher, CandidateSink& sink, char separator, const WalkLimits& limits,
       ReadAhead* readers)
      : lister_(lister), sink_(sink), separator_(separator), depth_(limits.depth), readers_(readers) {
    const std::size_t workers = readers != nullptr ? static_cast<std::size_t>(readers->workers()) : 0;
    // Enough slots that every reader finds work a good way ahead.
    slots_ = std::max<std::size_t>(64, 32 * (workers + 1));
    job_ = std::make_shared<Job>(matcher, limits, workers + 1, slots_, sink.identities_wanted());
  }

  bool run() {
    Job& job = *job_;
    Tree& tree = job.tree;
    tree.add("", 0, 0, 0);
    tree.begin_level(0, 0);
    tree.begin_level(1, 1);
    if (depth_ == 0) return true;
    HandOff hand(readers_, job_, lister_, slots_);
    std::size_t published = 1;
    hand.publish(published);
    const std::function<bool()> waiting = [this] { return sink_.waiting(); };
    std::size_t level_end = 1;
    std::size_t depth = 0;
    for (std::size_t dir = 0; dir < published; ++dir) {
      if (dir == level_end) {
        // The first of a new level: its children's level begins where
        // the directories known end now.
        ++depth;
        level_end = tree.size();
        tree.begin_level(depth + 1, tree.size());
      }
      if (!hand.take(dir, waiting)) {
        hand.abandon();
        return false;
      }
      Slot& slot = job.slot(dir);
      // Its slot is given back only if the walk goes on: a walk that stops
      // has readers read nothing more.
      if (!take_up(static_cast<std::uint32_t>(dir), slot, depth, hand, &published)) return false;
      hand.release(dir);
    }
    return true;
  }

 private:
  // Adds what was read of `dir` to the tree, and hands on its candidates.
  bool take_up(std::uint32_t dir, const Slot& slot, std::size_t depth, HandOff& hand,
               std::size_t* published) {
    Job& job = *job_;
    Tree& tree = job.tree;
    if ((tree.node(dir).flags & kSkipped) != 0) return true;
    if (slot.failed) throw std::bad_alloc();
    if (dir == 0 && slot.known) {
      job.start_device = slot.id.device;
      // A link back to the start leads nowhere new, and is no candidate.
      reached_.insert(slot.id);
      offered_.insert(slot.id);
    }
    if (!slot.readable) sink_.unreadable(joined(dir, false));
    mark_first_reached(slot);
    for (std::size_t i = 0; i < slot.children.size(); ++i) {
      const Child& child = slot.children[i];
      auto flags = static_cast<std::uint8_t>(child.flags & (kControlled | kSkipped));
      if (!first_[i]) flags |= kSkipped;
      tree.add(slot.name(child), dir, child.progress, flags);
    }
    // Those of the last level allowed are candidates, and are not read.
    if (depth + 1 < depth_ && tree.size() > *published) {
      *published = tree.size();
      hand.publish(*published);
    }
    if (!hand_on(dir, slot)) return false;
    tell_passed_over(dir, slot, depth + 1);
    return sink_.listed();
  }

  // Where links are followed, a directory is gone into by the first path
  // that reaches it, in the candidates' order: levels are taken up in that
  // order, and siblings are judged here in it (plain byte order of their
  // names). first_[i]: whether the child i of `slot` is reached first
  // there; every one is where identities are not told. (A candidate is
  // offered by the first path that matches: offered_.)
  void mark_first_reached(const Slot& slot) {
    const std::size_t count = slot.children.size();
    first_.assign(count, 1);
    if (slot.ids.empty()) return;
    by_name_.resize(count);
    for (std::size_t i = 0; i < count; ++i) by_name_[i] = static_cast<std::uint32_t>(i);
    std::sort(by_name_.begin(), by_name_.end(), [&slot](std::uint32_t a, std::uint32_t b) {
      return before_as_candidate(slot.name(slot.children[a]), slot.name(slot.children[b]));
    });
    for (const std::uint32_t i : by_name_) first_[i] = reached_.insert(slot.ids[i]).second ? 1 : 0;
  }

  // Tells the sink of the directories passed over in `dir`, `depth` levels down.
  void tell_passed_over(std::uint32_t dir, const Slot& slot, std::size_t depth) {
    if (slot.doors.empty() || (job_->tree.node(dir).flags & kControlled) != 0) return;
    std::string& path = joined(dir, true);
    const std::size_t stem = path.size();
    const int progress = job_->tree.node(dir).progress;
    for (std::size_t at = 0; at < slot.doors.size();) {
      const std::size_t end = slot.doors.find('\0', at);
      path.resize(stem);
      path.append(slot.doors, at + 1, end - at - 1);
      sink_.passed_over(path, slot.doors[at] == 'l', progress, depth);
      at = end + 1;
    }
  }

  // The path of `dir` relative to the start, its names joined by the
  // separator, and with one after them when `to_add`.
  std::string& joined(std::uint32_t dir, bool to_add) {
    job_->tree.path(dir, names_);
    joined_.clear();
    for (const std::string_view name : names_) {
      if (!to_add && !joined_.empty()) joined_.push_back(separator_);
      joined_.append(name);
      if (to_add) joined_.push_back(separator_);
    }
    return joined_;
  }

  bool hand_on(std::uint32_t dir, const Slot& slot) {
    if (slot.candidates.empty()) return true;
    std::string& path = joined(dir, true);
    const std::size_t stem = path.size();
    const bool identified = job_->identifies();
    for (std::size_t k = 0; k < slot.candidates.size(); ++k) {
      const std::uint32_t i = slot.candidates[k];
      const Child& child = slot.children[i];
      // Offered already, by a path that comes first.
      if (!slot.ids.empty() && !offered_.insert(slot.ids[i]).second) continue;
      if ((child.flags & kControlled) != 0) {
        sink_.left_out();
        continue;
      }
      // Removed since its parent was read: there is nothing to enter.
      if ((child.flags & kGone) != 0) continue;
      path.resize(stem);
      path.append(slot.name(child));
      const DirectoryId* listed =
          identified && (child.flags & kUnidentified) == 0 ? &slot.listed[k] : nullptr;
      if (!sink_.candidate(path, (child.flags & kNotEnterable) == 0, listed)) return false;
    }
    return true;
  }

  Lister& lister_;
  CandidateSink& sink_;
  const char separator_;
  const std::size_t depth_;
  ReadAhead* readers_;
  std::size_t slots_ = 64;
  std::shared_ptr<Job> job_;
  std::vector<std::string_view> names_;
  std::string joined_;
  // Where links are followed: the directories reached so far, and those
  // offered.
  std::unordered_set<DirectoryId, IdHash> reached_;
  std::unordered_set<DirectoryId, IdHash> offered_;
  std::vector<char> first_;  // of the slot taken up: see mark_first_reached()
  std::vector<std::uint32_t> by_name_;
};

}  // namespace

bool walk(Lister& lister, const Matcher& matcher, CandidateSink& sink, char separator,
          const WalkLimits& limits, ReadAhead* readers) {
  Walk walk(lister, matcher, sink, separator, limits, readers);
  return walk.run();
}

}  // namespace kav
