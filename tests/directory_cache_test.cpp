#include "directory_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "collect_sink.h"
#include "locale_scope.h"
#include "read_ahead.h"
#include "virtual_tree.h"
#include "walk.h"

namespace kav {
namespace {

using kavtest::Collect;
using kavtest::VirtualTree;
using Paths = std::vector<std::string>;

// Directories in memory behind handles, counting what is asked of them:
// every open (from where, by which names), the handles open at once, and
// an optional limit past which an open finds no handle left.
class MemoryDirectories : public DirectoryAccess {
 public:
  struct Open {
    std::string base;  // the path of the handle it started from; "" for the top
    std::string relative;
  };

  void add(const std::string& path) {
    std::string parent;
    std::size_t from = 0;
    for (;;) {
      const std::size_t slash = path.find('/', from);
      const std::string at = path.substr(0, slash);
      if (dirs_.insert(at).second) children_[parent].push_back(at.substr(from));
      if (slash == std::string::npos) break;
      parent = at;
      from = slash + 1;
    }
  }

  char separator() const override { return '/'; }
  std::size_t longest() const override { return longest_; }

  Opened open(const Handle* base, std::string_view relative, Handle* opened) override {
    const std::lock_guard<std::mutex> hold(mutex_);
    const std::string from = base != nullptr ? open_.at(*base) : "";
    opens.push_back(Open{from, std::string(relative)});
    EXPECT_LE(relative.size(), std::max<std::size_t>(longest_, 255)) << relative;
    if (limit != 0 && open_.size() >= limit) return Opened::exhausted;
    std::string path = from;
    if (!relative.empty()) path += (path.empty() ? "" : "/") + std::string(relative);
    if (!path.empty() && dirs_.count(path) == 0) return Opened::gone;
    if (refused.count(path) != 0) return Opened::refused;
    *opened = next_++;
    open_[*opened] = path;
    most_open = std::max(most_open, open_.size());
    return Opened::yes;
  }

  bool read(Handle dir, EntrySink& sink, OpenDirectory& open) override {
    (void)open;
    std::vector<std::string> names;
    {
      const std::lock_guard<std::mutex> hold(mutex_);
      names = children_[open_.at(dir)];
    }
    for (const std::string& name : names) {
      if (sink.wanted(name)) sink.directory(name);
    }
    return true;
  }

  void close(Handle handle) override {
    const std::lock_guard<std::mutex> hold(mutex_);
    EXPECT_EQ(open_.erase(handle), 1u) << "closed twice, or never opened";
  }

  std::size_t open_now() {
    const std::lock_guard<std::mutex> hold(mutex_);
    return open_.size();
  }
  std::size_t directories() const { return dirs_.size() + 1; }

  std::vector<Open> opens;
  std::size_t most_open = 0;
  std::size_t limit = 0;
  std::set<std::string> refused;
  std::size_t longest_ = 4095;

 private:
  std::mutex mutex_;
  std::set<std::string> dirs_;
  std::map<std::string, std::vector<std::string>> children_;
  std::map<Handle, std::string> open_;
  Handle next_ = 100;
};

// Directories numbered as a walk numbers them, made from their paths.
class Numbered final : public Directories {
 public:
  Numbered() {
    names_.emplace_back();
    parents_.push_back(0);
    depths_.push_back(0);
  }
  std::string_view name(std::uint32_t dir) const override { return names_[dir]; }
  std::uint32_t parent(std::uint32_t dir) const override { return parents_[dir]; }
  std::size_t depth(std::uint32_t dir) const override { return depths_[dir]; }

  /// The number of the directory at `path` ("a/b"), numbered now if new.
  std::uint32_t of(const std::string& path) {
    std::uint32_t at = 0;
    std::string so_far;
    std::size_t from = 0;
    while (from <= path.size() && !path.empty()) {
      const std::size_t slash = std::min(path.find('/', from), path.size());
      so_far = path.substr(0, slash);
      const auto known = numbers_.find(so_far);
      if (known != numbers_.end()) {
        at = known->second;
      } else {
        names_.push_back(path.substr(from, slash - from));
        parents_.push_back(at);
        depths_.push_back(depths_[at] + 1);
        at = static_cast<std::uint32_t>(names_.size() - 1);
        numbers_[so_far] = at;
      }
      from = slash + 1;
    }
    return at;
  }

 private:
  std::vector<std::string> names_;
  std::vector<std::uint32_t> parents_;
  std::vector<std::size_t> depths_;
  std::map<std::string, std::uint32_t> numbers_;
};

// The same tree, as the walk's own tests hold it, for what the walk finds
// there without any cache.
Paths walked_plain(const std::vector<std::string>& dirs) {
  VirtualTree tree;
  for (const std::string& dir : dirs) tree.add(dir);
  const Matcher matcher({});
  Collect sink;
  EXPECT_TRUE(walk(tree, matcher, sink, '/'));
  return sink.paths;
}

struct Walked {
  Paths paths;
  long unreadable = 0;
};

class CollectAll : public Collect {
 public:
  void unreadable(std::string_view) override { ++unreadable_count; }
  long unreadable_count = 0;
};

Walked walked_cached(MemoryDirectories& directories, std::size_t budget, int workers = 0) {
  const kavtest::LocaleScope locale("C");
  DirectoryCache cache(directories, budget);
  const Matcher matcher({});
  CollectAll sink;
  CachedLister lister(cache);
  if (workers == 0) {
    EXPECT_TRUE(walk(lister, matcher, sink, '/'));
  } else {
    ReadAhead ahead([&cache] { return std::make_unique<CachedLister>(cache); }, workers);
    EXPECT_TRUE(walk(lister, matcher, sink, '/', {}, &ahead));
  }
  EXPECT_LE(cache.kept(), budget);
  return Walked{sink.paths, sink.unreadable_count};
}

std::vector<std::string> a_wide_tree() {
  std::vector<std::string> dirs;
  for (int a = 0; a < 6; ++a) {
    for (int b = 0; b < 5; ++b) {
      for (int c = 0; c < 3; ++c) {
        dirs.push_back("d" + std::to_string(a) + "/e" + std::to_string(b) + "/f" + std::to_string(c));
      }
    }
  }
  return dirs;
}

TEST(DirectoryCache, OpensEachDirectoryOnceByOneNameWhileTheBudgetHoldsALevel) {
  const std::vector<std::string> dirs = a_wide_tree();
  MemoryDirectories directories;
  for (const std::string& dir : dirs) directories.add(dir);
  const Walked got = walked_cached(directories, 64);
  EXPECT_EQ(got.paths, walked_plain(dirs));
  EXPECT_EQ(directories.opens.size(), directories.directories());
  for (const MemoryDirectories::Open& open : directories.opens) {
    EXPECT_EQ(open.relative.find('/'), std::string::npos) << open.base << " + " << open.relative;
  }
  EXPECT_EQ(directories.open_now(), 0u) << "each closed once its children were opened";
}

// Under any budget the walk finds the same, in the same order, and never
// holds more than the budget and one lister's own.
TEST(DirectoryCache, KeepsWithinItsBudgetAndFindsTheSame) {
  const std::vector<std::string> dirs = a_wide_tree();
  for (const std::size_t budget : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{7}}) {
    MemoryDirectories directories;
    for (const std::string& dir : dirs) directories.add(dir);
    const Walked got = walked_cached(directories, budget);
    EXPECT_EQ(got.paths, walked_plain(dirs)) << budget;
    EXPECT_EQ(got.unreadable, 0);
    EXPECT_LE(directories.most_open, budget + kListerDescriptors) << budget;
    EXPECT_EQ(directories.open_now(), 0u);
  }
}

TEST(DirectoryCache, OpensBelowAParentNotKeptFromItsNearestKeptAncestor) {
  MemoryDirectories directories;
  directories.add("a/b/c/d");
  directories.add("a/x");
  DirectoryCache cache(directories, 1);
  Numbered tree;
  DirectoryCache::Handle a = 0;
  ASSERT_EQ(cache.open(tree, tree.of("a"), &a), DirectoryCache::Opened::yes);
  cache.done(tree, tree.of("a"), a, 2);  // kept for "a/b" and "a/x"
  EXPECT_EQ(cache.kept(), 1u);
  DirectoryCache::Handle b = 0;
  ASSERT_EQ(cache.open(tree, tree.of("a/b"), &b), DirectoryCache::Opened::yes);
  cache.done(tree, tree.of("a/b"), b, 1);  // no room: "a" is still wanted by "a/x"
  EXPECT_EQ(cache.kept(), 1u);
  // So "a/b/c" is opened from "a" in one open, and "a/b" is not opened again.
  directories.opens.clear();
  DirectoryCache::Handle c = 0;
  ASSERT_EQ(cache.open(tree, tree.of("a/b/c"), &c), DirectoryCache::Opened::yes);
  ASSERT_EQ(directories.opens.size(), 1u);
  EXPECT_EQ(directories.opens[0].base, "a");
  EXPECT_EQ(directories.opens[0].relative, "b/c");
  cache.done(tree, tree.of("a/b/c"), c, 1);
  EXPECT_EQ(directories.open_now(), 1u) << "only \"a\" is kept";
  // With nothing kept above it, "a/b/c/d" is reached from the top in one open.
  DirectoryCache::Handle x = 0;
  ASSERT_EQ(cache.open(tree, tree.of("a/x"), &x), DirectoryCache::Opened::yes);
  cache.done(tree, tree.of("a/x"), x, 0);
  EXPECT_EQ(cache.kept(), 0u) << "\"a\" is closed once its last child is opened";
  directories.opens.clear();
  DirectoryCache::Handle d = 0;
  ASSERT_EQ(cache.open(tree, tree.of("a/b/c/d"), &d), DirectoryCache::Opened::yes);
  ASSERT_EQ(directories.opens.size(), 1u);
  EXPECT_EQ(directories.opens[0].base, "");
  EXPECT_EQ(directories.opens[0].relative, "a/b/c/d");
  cache.done(tree, tree.of("a/b/c/d"), d, 0);
  EXPECT_EQ(directories.open_now(), 0u);
}

// A path longer than one open takes is opened a piece at a time, each piece
// as long as it may be, and what is left open between is closed again.
TEST(DirectoryCache, OpensAPathLongerThanOneOpenTakesInPieces) {
  MemoryDirectories directories;
  directories.longest_ = 11;
  std::vector<std::string> names;
  std::string path;
  for (int i = 0; i < 12; ++i) {
    names.push_back("n" + std::to_string(10 + i));
    path += (path.empty() ? "" : "/") + names.back();
  }
  directories.add(path);
  DirectoryCache cache(directories, 0);
  Numbered tree;
  const std::uint32_t dir = tree.of(path);
  DirectoryCache::Handle deepest = 0;
  ASSERT_EQ(cache.open(tree, dir, &deepest), DirectoryCache::Opened::yes);
  // Three names of three bytes and two separators fill eleven bytes;
  // twelve names come to four pieces.
  std::string joined;
  for (std::size_t i = 0; i < directories.opens.size(); ++i) {
    const MemoryDirectories::Open& open = directories.opens[i];
    EXPECT_LE(open.relative.size(), directories.longest());
    EXPECT_EQ(open.base, joined);
    joined += (joined.empty() ? "" : "/") + open.relative;
  }
  EXPECT_EQ(joined, path);
  EXPECT_EQ(directories.opens.size(), 4u);
  EXPECT_EQ(directories.open_now(), 1u) << "only the directory itself stays open";
  cache.done(tree, dir, deepest, 0);
  EXPECT_EQ(directories.open_now(), 0u);
}

// The walk a descriptor limit would break: a chain of 300 levels, each with
// siblings, under a budget of 8, read by one lister and by several.
TEST(DirectoryCache, AWalkOfADeepChainUnderASmallBudgetFindsEverythingInOrder) {
  std::vector<std::string> dirs;
  std::string chain;
  for (int level = 0; level < 300; ++level) {
    for (int sibling = 0; sibling < 3; ++sibling) {
      dirs.push_back(chain + (chain.empty() ? "" : "/") + "s" + std::to_string(sibling) + "_" +
                     std::to_string(level));
    }
    chain += (chain.empty() ? "" : "/") + std::string("c");
    dirs.push_back(chain);
  }
  const Paths expected = walked_plain(dirs);
  ASSERT_EQ(expected.size(), dirs.size());
  for (const int workers : {0, 3}) {
    MemoryDirectories directories;
    for (const std::string& dir : dirs) directories.add(dir);
    const Walked got = walked_cached(directories, 8, workers);
    EXPECT_EQ(got.paths, expected) << workers;
    EXPECT_EQ(got.unreadable, 0);
    EXPECT_LE(directories.most_open, 8 + (workers + 1) * kListerDescriptors);
  }
}

// Out of handles: what is kept is given up and the open tried again, so
// nothing is lost; a directory that truly cannot be read is counted, and
// one that is gone is not.
TEST(DirectoryCache, OutOfHandlesGivesUpWhatIsKeptAndLosesNothing) {
  const std::vector<std::string> dirs = a_wide_tree();
  MemoryDirectories directories;
  for (const std::string& dir : dirs) directories.add(dir);
  directories.limit = 3;
  const Walked got = walked_cached(directories, 100);
  EXPECT_EQ(got.paths, walked_plain(dirs));
  EXPECT_EQ(got.unreadable, 0);
  EXPECT_LE(directories.most_open, 3u);
}

TEST(DirectoryCache, CountsWhatCannotBeReadAndNotWhatIsGone) {
  MemoryDirectories directories;
  for (const char* dir : {"a/below", "b/below", "c"}) directories.add(dir);
  directories.refused.insert("a");
  DirectoryCache cache(directories, 8);
  CachedLister lister(cache);
  struct Names : EntrySink {
    bool wanted(std::string_view) override { return true; }
    bool entering(const DirectoryId&, OpenDirectory&) override { return true; }
    void directory(std::string_view name) override { names.emplace_back(name); }
    Paths names;
  } names;
  Numbered tree;
  EXPECT_FALSE(lister.list(tree, tree.of("a"), names));
  EXPECT_TRUE(lister.list(tree, tree.of("gone"), names))
      << "a directory removed since it was listed has no entries";
  EXPECT_TRUE(lister.list(tree, tree.of("b"), names));
  EXPECT_EQ(names.names, Paths{"below"});
}

// The budget leaves the reserve and each lister's own, and the listers are
// few enough that the cache gets at least as many as they hold.
TEST(DirectoryCache, BudgetFromTheDescriptorLimit) {
  for (const std::size_t limit : {std::size_t{0}, std::size_t{16}, std::size_t{64}, std::size_t{1024}}) {
    for (const int wanted : {1, 2, 9, 16}) {
      const int listers = listers_within(limit, wanted);
      EXPECT_GE(listers, 1);
      EXPECT_LE(listers, wanted);
      const std::size_t budget = descriptor_budget(limit, listers);
      const std::size_t held = kReservedDescriptors + static_cast<std::size_t>(listers) * kListerDescriptors;
      if (limit >= held) {
        EXPECT_EQ(budget, limit - held);
      } else {
        EXPECT_EQ(budget, 0u);
      }
      if (listers > 1) {
        EXPECT_GE(budget, static_cast<std::size_t>(listers) * kListerDescriptors) << limit << " " << wanted;
      }
    }
  }
  EXPECT_EQ(listers_within(1024, 9), 9);
}

}  // namespace
}  // namespace kav
