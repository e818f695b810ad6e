#include "directory_cache.h"

#include <algorithm>
#include <chrono>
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

DirectoryCache::Shard& DirectoryCache::shard_of(const std::string& key) const {
  return shards_[std::hash<std::string>{}(key) % kShards];
}

std::string DirectoryCache::key_of(const std::vector<std::string_view>& path, std::size_t names) {
  std::string key;
  for (std::size_t i = 0; i < names; ++i) {
    if (i > 0) key.push_back('/');
    key.append(path[i]);
  }
  return key;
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

DirectoryCache::Opened DirectoryCache::open(const std::vector<std::string_view>& path, Handle* opened) {
  if (path.size() <= 1) return open_below(nullptr, path.empty() ? std::string_view() : path[0], opened);
  const std::size_t above = path.size() - 1;
  const std::string parent_key = key_of(path, above);
  Handle parent = 0;
  if (take(parent_key, &parent)) {
    const Opened result = open_below(&parent, path.back(), opened);
    give_back(parent_key, true);
    return result;
  }
  // Its parent was not kept: open it again, and keep it for the siblings
  // that follow while there is room.
  const Opened reopened = reopen(path, above, &parent);
  if (reopened != Opened::yes) return reopened;
  const Opened result = open_below(&parent, path.back(), opened);
  if (!keep(parent_key, parent, kUnknown, above)) access_.close(parent);
  return result;
}

DirectoryCache::Opened DirectoryCache::reopen(const std::vector<std::string_view>& path, std::size_t names,
                                              Handle* opened) {
  // The nearest kept ancestor; only the depths that hold any are looked up.
  std::size_t from = names;
  std::string base_key;
  Handle base = 0;
  bool have_base = false;
  while (!have_base && from > 1) {
    --from;
    if (at_depth_[std::min(from, kDepths - 1)].load(std::memory_order_relaxed) == 0) continue;
    base_key = key_of(path, from);
    have_base = take(base_key, &base);
  }
  if (!have_base) from = 0;
  // Then the names between, as many at once as one open takes.
  const char separator = access_.separator();
  bool base_is_kept = have_base;
  std::string relative;
  while (from < names) {
    relative.assign(path[from]);
    for (++from; from < names && relative.size() + 1 + path[from].size() <= access_.longest(); ++from) {
      relative.push_back(separator);
      relative.append(path[from]);
    }
    Handle next = 0;
    const Opened result = open_below(have_base ? &base : nullptr, relative, &next);
    if (base_is_kept) {
      give_back(base_key, false);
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

void DirectoryCache::done(const std::vector<std::string_view>& path, Handle handle, std::size_t children) {
  // The top's children are opened from the top by name, so it is never kept.
  if (children == 0 || path.empty() || !keep(key_of(path, path.size()), handle, children, path.size())) {
    access_.close(handle);
  }
}

bool DirectoryCache::take(const std::string& key, Handle* handle) {
  Shard& shard = shard_of(key);
  const std::lock_guard<std::mutex> hold(shard.mutex);
  const auto at = shard.kept.find(key);
  if (at == shard.kept.end()) return false;
  ++at->second.users;
  *handle = at->second.handle;
  return true;
}

void DirectoryCache::give_back(const std::string& key, bool child_opened) {
  Shard& shard = shard_of(key);
  const std::lock_guard<std::mutex> hold(shard.mutex);
  const auto at = shard.kept.find(key);
  if (at == shard.kept.end()) return;
  Kept& entry = at->second;
  --entry.users;
  if (child_opened && entry.children != kUnknown && entry.children > 0) --entry.children;
  if (entry.children == 0 && entry.users == 0) forget(shard, at);
}

bool DirectoryCache::take_room() {
  std::size_t now = count_.load();
  while (now < budget_) {
    if (count_.compare_exchange_weak(now, now + 1)) return true;
  }
  return false;
}

bool DirectoryCache::close_a_reopened() {
  std::string key;
  {
    const std::lock_guard<std::mutex> hold(reopened_mutex_);
    if (reopened_.empty()) return false;
    key = std::move(reopened_.front());
    reopened_.pop_front();
  }
  Shard& shard = shard_of(key);
  const std::lock_guard<std::mutex> hold(shard.mutex);
  const auto at = shard.kept.find(key);
  if (at != shard.kept.end() && at->second.children == kUnknown && at->second.users == 0) forget(shard, at);
  return true;
}

bool DirectoryCache::keep(std::string key, Handle handle, std::size_t children, std::size_t depth) {
  // Room is made by closing reopened ones, oldest first; a listed directory
  // is needed sooner than any that was listed after it.
  bool room = take_room();
  while (!room && close_a_reopened()) room = take_room();
  if (!room) return false;
  const bool reopened = children == kUnknown;
  std::string remembered = reopened ? key : std::string();
  {
    Shard& shard = shard_of(key);
    const std::lock_guard<std::mutex> hold(shard.mutex);
    if (shard.kept.count(key) != 0) {
      // Another lister reopened it meanwhile.
      --count_;
      return false;
    }
    ++at_depth_[std::min(depth, kDepths - 1)];
    shard.kept.emplace(std::move(key), Kept{handle, children, depth});
  }
  if (reopened) {
    const std::lock_guard<std::mutex> hold(reopened_mutex_);
    // Those closed otherwise leave their keys behind; the oldest go.
    if (reopened_.size() > 2 * budget_ + 16) reopened_.pop_front();
    reopened_.push_back(std::move(remembered));
  }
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

void DirectoryCache::forget(Shard& shard, std::unordered_map<std::string, Kept>::iterator at) {
  access_.close(at->second.handle);
  --at_depth_[std::min(at->second.depth, kDepths - 1)];
  --count_;
  shard.kept.erase(at);
}

bool CachedLister::list(const std::vector<std::string_view>& path, EntrySink& sink) {
  // Counts the directories below it, which will be opened relative to it.
  class Count : public EntrySink {
   public:
    explicit Count(EntrySink& sink) : sink_(sink) {}
    bool wanted(std::string_view name) override { return sink_.wanted(name); }
    bool entering(const DirectoryId& id) override { return sink_.entering(id); }
    void directory(std::string_view name) override {
      sink_.directory(name);
      ++directories;
    }
    std::size_t directories = 0;

   private:
    EntrySink& sink_;
  };

  DirectoryCache::Handle dir = 0;
  switch (cache_.open(path, &dir)) {
    case DirectoryCache::Opened::yes:
      break;
    case DirectoryCache::Opened::gone:
      return true;
    case DirectoryCache::Opened::refused:
    case DirectoryCache::Opened::exhausted:
      return false;
  }
  Count count(sink);
  bool read = false;
  try {
    read = cache_.access().read(dir, count);
  } catch (...) {
    cache_.done(path, dir, 0);
    throw;
  }
  cache_.done(path, dir, count.directories);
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
