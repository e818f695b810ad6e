#include "directory_cache.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

namespace kav {

DirectoryCache::DirectoryCache(DirectoryAccess& access, std::size_t budget)
    : access_(access),
      budget_(budget),
      shards_(std::make_unique<Shard[]>(kShards)),
      at_depth_(std::make_unique<std::atomic<std::size_t>[]>(kDepths)) {}

DirectoryCache::~DirectoryCache() {
  for (std::size_t i = 0; i < kShards; ++i) {
    for (const auto& entry : shards_[i].kept) access_.close(entry.second.handle);
  }
}

DirectoryCache::Shard& DirectoryCache::shard_of(std::uint32_t dir) const {
  // Neighbours, which are read at once, fall in different shards.
  return shards_[dir % kShards];
}

std::size_t DirectoryCache::kept() const { return count_.load(); }

DirectoryCache::Opened DirectoryCache::open_below(const Handle* base, std::string_view relative,
                                                  Handle* opened) {
  Opened result = access_.open(base, relative, opened);
  // Out of descriptors: close what is kept, else wait a moment for other
  // listers to give back theirs, and try again.
  for (int wait = 0; result == Opened::exhausted && wait < kExhaustedWaits; ++wait) {
    if (!close_unused()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    result = access_.open(base, relative, opened);
  }
  return result;
}

DirectoryCache::Opened DirectoryCache::open(const Directories& tree, std::uint32_t dir, Handle* opened) {
  if (dir == 0) return open_below(nullptr, std::string_view(), opened);
  const std::uint32_t parent = tree.parent(dir);
  // The top's children are opened from the top by name.
  if (parent == 0) return open_below(nullptr, tree.name(dir), opened);
  Handle base = 0;
  if (take(parent, &base)) {
    const Opened result = open_below(&base, tree.name(dir), opened);
    give_back(parent, true);
    return result;
  }
  // Its parent was not kept: it is opened from its nearest kept ancestor
  // by the names between, which costs the kernel a few more lookups and no
  // more calls; a parent opened again, and kept for its siblings, would
  // take a place in the budget that the directories still to be listed
  // need, and reopen after reopen would follow.
  return reopen(tree, dir, tree.depth(dir), opened);
}

DirectoryCache::Opened DirectoryCache::reopen(const Directories& tree, std::uint32_t dir, std::size_t depth,
                                              Handle* opened) {
  // The names from the nearest kept ancestor down, innermost first; only
  // the depths that hold any are looked up.
  std::vector<std::string_view> names;
  std::uint32_t at = dir;
  std::size_t at_depth = depth;
  Handle base = 0;
  bool have_base = false;
  while (at != 0) {
    names.push_back(tree.name(at));
    at = tree.parent(at);
    --at_depth;
    if (at == 0) break;
    if (at_depth_[std::min(at_depth, kDepths - 1)].load(std::memory_order_relaxed) != 0 && take(at, &base)) {
      have_base = true;
      break;
    }
  }
  const std::uint32_t base_dir = at;
  // Then the names between, as many at once as one open takes.
  const char separator = access_.separator();
  bool base_is_kept = have_base;
  std::string relative;
  while (!names.empty()) {
    relative.assign(names.back());
    names.pop_back();
    while (!names.empty() && relative.size() + 1 + names.back().size() <= access_.longest()) {
      relative.push_back(separator);
      relative.append(names.back());
      names.pop_back();
    }
    Handle next = 0;
    const Opened result = open_below(have_base ? &base : nullptr, relative, &next);
    if (base_is_kept) {
      give_back(base_dir, false);
      base_is_kept = false;
    } else if (have_base) {
      access_.close(base);
    }
    if (result != Opened::yes) return result;
    base = next;
    have_base = true;
  }
  *opened = base;
  return Opened::yes;
}

void DirectoryCache::done(const Directories& tree, std::uint32_t dir, Handle handle, std::size_t children) {
  // The top's children are opened from the top by name, so it is never kept.
  if (children == 0 || dir == 0 || !keep(dir, handle, children, tree.depth(dir))) access_.close(handle);
}

bool DirectoryCache::take(std::uint32_t dir, Handle* handle) {
  Shard& shard = shard_of(dir);
  const std::lock_guard<std::mutex> hold(shard.mutex);
  const auto at = shard.kept.find(dir);
  if (at == shard.kept.end()) return false;
  ++at->second.users;
  *handle = at->second.handle;
  return true;
}

void DirectoryCache::give_back(std::uint32_t dir, bool child_opened) {
  Shard& shard = shard_of(dir);
  const std::lock_guard<std::mutex> hold(shard.mutex);
  const auto at = shard.kept.find(dir);
  if (at == shard.kept.end()) return;
  Kept& entry = at->second;
  --entry.users;
  if (child_opened && entry.children > 0) --entry.children;
  if (entry.children == 0 && entry.users == 0) forget(shard, at);
}

bool DirectoryCache::take_room() {
  std::size_t now = count_.load();
  while (now < budget_) {
    if (count_.compare_exchange_weak(now, now + 1)) return true;
  }
  return false;
}

bool DirectoryCache::keep(std::uint32_t dir, Handle handle, std::size_t children, std::size_t depth) {
  if (!take_room()) return false;
  Shard& shard = shard_of(dir);
  const std::lock_guard<std::mutex> hold(shard.mutex);
  if (!shard.kept.emplace(dir, Kept{handle, children, depth}).second) {
    --count_;
    return false;
  }
  ++at_depth_[std::min(depth, kDepths - 1)];
  return true;
}

bool DirectoryCache::close_unused() {
  bool closed = false;
  for (std::size_t i = 0; i < kShards; ++i) {
    Shard& shard = shards_[i];
    const std::lock_guard<std::mutex> hold(shard.mutex);
    for (auto at = shard.kept.begin(); at != shard.kept.end();) {
      const auto next = std::next(at);
      if (at->second.users == 0) {
        forget(shard, at);
        closed = true;
      }
      at = next;
    }
  }
  return closed;
}

void DirectoryCache::forget(Shard& shard, std::unordered_map<std::uint32_t, Kept>::iterator at) {
  access_.close(at->second.handle);
  --at_depth_[std::min(at->second.depth, kDepths - 1)];
  --count_;
  shard.kept.erase(at);
}

namespace {

// The open directory, as a sink asks it, through the access that opened it.
class OpenHandle final : public OpenDirectory {
 public:
  OpenHandle(DirectoryAccess& access, DirectoryAccess::Handle handle) : access_(access), handle_(handle) {}
  bool above_is(const DirectoryId& id, std::size_t levels) override {
    return access_.above_is(handle_, id, levels);
  }
  bool enterable(std::string_view name) override { return access_.enterable(handle_, name); }
  Identified identify(std::string_view name, DirectoryId* id) override {
    return access_.identify(handle_, name, id);
  }

 private:
  DirectoryAccess& access_;
  DirectoryAccess::Handle handle_;
};

// Counts the directories below the one listed, which will be opened
// relative to it.
class Count final : public EntrySink {
 public:
  explicit Count(EntrySink& sink) : sink_(sink) {}
  bool wanted(std::string_view name) override { return sink_.wanted(name); }
  bool entering(const DirectoryId& id, OpenDirectory& open) override { return sink_.entering(id, open); }
  void directory(std::string_view name) override {
    sink_.directory(name);
    ++directories;
  }
  bool hidden_wanted() const override { return sink_.hidden_wanted(); }
  void passed_over(std::string_view name, bool link) override { sink_.passed_over(name, link); }
  bool following() const override { return sink_.following(); }
  void directory_at(std::string_view name, const DirectoryId& id) override {
    sink_.directory_at(name, id);
    ++directories;
  }
  void directory_listed(std::string_view name, const DirectoryId& id) override {
    sink_.directory_listed(name, id);
    ++directories;
  }
  void ended(OpenDirectory& open) override { sink_.ended(open); }
  std::size_t directories = 0;

 private:
  EntrySink& sink_;
};

}  // namespace

bool CachedLister::list(const Directories& tree, std::uint32_t dir, EntrySink& sink) {
  DirectoryCache::Handle handle = 0;
  switch (cache_.open(tree, dir, &handle)) {
    case DirectoryCache::Opened::yes:
      break;
    case DirectoryCache::Opened::gone:
      return true;
    case DirectoryCache::Opened::refused:
    case DirectoryCache::Opened::exhausted:
      return false;
  }
  Count count(sink);
  OpenHandle open(cache_.access(), handle);
  bool read = false;
  try {
    read = cache_.access().read(handle, count, open);
    count.ended(open);
  } catch (...) {
    cache_.done(tree, dir, handle, 0);
    throw;
  }
  cache_.done(tree, dir, handle, count.directories);
  return read;
}

int listers_within(std::size_t limit, int wanted) {
  const std::size_t room = limit > kReservedDescriptors ? limit - kReservedDescriptors : 0;
  const std::size_t most = room / (2 * kListerDescriptors);
  return static_cast<int>(
      std::max<std::size_t>(1, std::min<std::size_t>(most, static_cast<std::size_t>(std::max(wanted, 1)))));
}

std::size_t descriptor_budget(std::size_t limit, int listers) {
  const std::size_t held =
      kReservedDescriptors + kListerDescriptors * static_cast<std::size_t>(std::max(listers, 1));
  return limit > held ? limit - held : 0;
}

}  // namespace kav
