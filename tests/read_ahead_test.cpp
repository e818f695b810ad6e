#include "read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "collect_sink.h"
#include "locale_scope.h"
#include "matcher.h"
#include "virtual_tree.h"
#include "walk.h"

namespace kav {
namespace {

using kavtest::Collect;
using kavtest::VirtualTree;
using Paths = std::vector<std::string>;

VirtualTree a_larger_tree() {
  VirtualTree tree;
  for (int a = 0; a < 12; ++a) {
    for (int b = 0; b < 9; ++b) {
      for (int c = 0; c < 4; ++c) {
        tree.add("d" + std::to_string(a) + "/e" + std::to_string(b) + (b % 3 == 0 ? "-x" : "") + "/f" +
                 std::to_string(c));
      }
    }
  }
  tree.add(".hidden/deep/f1");
  tree.add("d3/.cache/f2");
  tree.add("d4/bad\nname/f3");
  tree.make_unreadable("d5/e2");
  // A loop, and a file system of its own: the walk learns of them from
  // what the lister tells before each directory's names.
  tree.bind("d2/e1/back", "d2");
  tree.add("mnt/inside/f9");
  tree.mount("mnt");
  return tree;
}

// Every worker reads its own copy of the tree; the copies outlive the
// workers and say what each read.
struct Copies {
  class Lend : public Lister {
   public:
    explicit Lend(std::shared_ptr<VirtualTree> tree) : tree_(std::move(tree)) {}
    bool list(const Directories& tree, std::uint32_t dir, EntrySink& sink) override {
      return tree_->list(tree, dir, sink);
    }

   private:
    std::shared_ptr<VirtualTree> tree_;
  };

  explicit Copies(const VirtualTree& tree) : tree(tree) {}
  std::unique_ptr<Lister> make() {
    auto copy = std::make_shared<VirtualTree>(tree);
    const std::lock_guard<std::mutex> hold(mutex);
    made.push_back(copy);
    return std::make_unique<Lend>(copy);
  }
  Paths all_listed() const {
    Paths listed;
    for (const auto& copy : made) listed.insert(listed.end(), copy->listed.begin(), copy->listed.end());
    std::sort(listed.begin(), listed.end());
    return listed;
  }
  const VirtualTree& tree;
  std::mutex mutex;
  std::vector<std::shared_ptr<VirtualTree>> made;
};

TEST(ReadAhead, GivesTheSameCandidatesInTheSameOrderReadingEachDirectoryOnce) {
  const kavtest::LocaleScope locale("C");
  WalkLimits one_file_system;
  one_file_system.one_file_system = true;
  for (const WalkLimits& limits : {WalkLimits{}, one_file_system}) {
    for (const std::vector<std::string>& words : {std::vector<std::string>{}, {"f"}, {"x", "f2"}}) {
      const Matcher matcher(words);
      VirtualTree plain = a_larger_tree();
      Collect expected;
      ASSERT_TRUE(walk(plain, matcher, expected, '/', limits));

      const VirtualTree tree = a_larger_tree();
      Copies copies(tree);
      Collect got;
      got.stop_after = 5000;  // a loop gone into would never end
      {
        const std::unique_ptr<Lister> own = copies.make();
        ReadAhead ahead([&copies] { return copies.make(); }, 3);
        EXPECT_TRUE(walk(*own, matcher, got, '/', limits, &ahead));
      }
      EXPECT_EQ(got.paths, expected.paths);
      EXPECT_EQ(got.left, expected.left);
      Paths listed = plain.listed;
      std::sort(listed.begin(), listed.end());
      EXPECT_EQ(copies.all_listed(), listed) << "each directory read once, and none that is passed over";
    }
  }
}

TEST(ReadAhead, AWalkThatStopsEndsItsWorkers) {
  const kavtest::LocaleScope locale("C");
  const Matcher matcher({});
  const VirtualTree tree = a_larger_tree();
  Copies copies(tree);
  Collect got;
  got.stop_after = 20;
  {
    const std::unique_ptr<Lister> own = copies.make();
    ReadAhead ahead([&copies] { return copies.make(); }, 2);
    EXPECT_FALSE(walk(*own, matcher, got, '/', {}, &ahead));
  }
  ASSERT_EQ(got.paths.size(), 20u);
  EXPECT_EQ(got.paths.front(), "d0");
}

// Waits until `done` holds, or a few seconds have gone (a test that would
// otherwise hang fails instead).
void wait_for(const std::atomic<bool>& done) {
  for (int i = 0; i < 5000 && !done.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A worker is still reading a directory below the first level, slowly,
// when the walk stops: the walk must not end before that read has, since
// the read uses what the walk made.
TEST(ReadAhead, AWalkEndsOnlyOnceNothingIsReadForIt) {
  struct Shared {
    std::atomic<bool> slow_started{false};
    std::atomic<bool> stopped{false};
    std::atomic<int> reading{0};
  } shared;
  class Slow : public Lister {
   public:
    Slow(const VirtualTree& tree, Shared& shared) : tree_(tree), shared_(shared) {}
    bool list(const Directories& tree, std::uint32_t dir, EntrySink& sink) override {
      std::vector<std::string_view> path;
      tree.path(dir, path);
      const std::string at = path.size() == 2 ? std::string(path[0]) + "/" + std::string(path[1]) : "";
      ++shared_.reading;
      if (at == "a/x") wait_for(shared_.slow_started);  // handed on only once b/y is being read
      if (at == "b/y") {
        shared_.slow_started = true;
        wait_for(shared_.stopped);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      const bool readable = tree_.list(tree, dir, sink);
      --shared_.reading;
      return readable;
    }

   private:
    VirtualTree tree_;
    Shared& shared_;
  };
  class StopAtF1 : public Collect {
   public:
    explicit StopAtF1(Shared& shared) : shared_(shared) {}
    bool candidate(std::string_view path, bool enterable, const DirectoryId* listed) override {
      Collect::candidate(path, enterable, listed);
      if (path != "a/x/f1") return true;
      shared_.stopped = true;
      return false;
    }

   private:
    Shared& shared_;
  };

  const kavtest::LocaleScope locale("C");
  const Matcher matcher({});
  VirtualTree tree;
  tree.add("a/x/f1");
  tree.add("b/y/f2");
  StopAtF1 got(shared);
  const std::unique_ptr<Lister> own = std::make_unique<Slow>(tree, shared);
  // Only workers read, two at least, so that b/y is read beside a/x.
  ReadAhead ahead([&] { return std::make_unique<Slow>(tree, shared); }, 3, false);
  EXPECT_FALSE(walk(*own, matcher, got, '/', {}, &ahead));
  EXPECT_TRUE(shared.slow_started.load());
  EXPECT_EQ(got.paths, (Paths{"a", "b", "a/x", "b/y", "a/x/f1"}));
  EXPECT_EQ(shared.reading.load(), 0) << "a read went on after the walk had ended";
}

// A sink that stops waiting (completion at its deadline) ends the walk at
// once, though a read hangs: what it has found by then stands.
TEST(ReadAhead, AWalkThatStopsWaitingLeavesAHangingRead) {
  struct Shared {
    std::atomic<bool> hanging{false};
    std::atomic<bool> released{false};
  };
  const auto shared = std::make_shared<Shared>();
  class Hang : public Lister {
   public:
    Hang(const VirtualTree& tree, std::shared_ptr<Shared> shared) : tree_(tree), shared_(std::move(shared)) {}
    bool list(const Directories& tree, std::uint32_t dir, EntrySink& sink) override {
      if (tree.name(dir) == "stuck") {
        shared_->hanging = true;
        wait_for(shared_->released);
        shared_->hanging = false;
      }
      return tree_.list(tree, dir, sink);
    }

   private:
    VirtualTree tree_;
    std::shared_ptr<Shared> shared_;
  };
  class GiveUp : public Collect {
   public:
    explicit GiveUp(const Shared& shared) : shared_(shared) {}
    bool waiting() override { return !shared_.hanging.load(); }

   private:
    const Shared& shared_;
  };

  const kavtest::LocaleScope locale("C");
  const Matcher matcher({});
  VirtualTree tree;
  for (const char* path : {"a/b", "stuck/c", "z/d"}) tree.add(path);
  GiveUp got(*shared);
  bool hung_at_the_end = false;
  {
    const std::unique_ptr<Lister> own = std::make_unique<Hang>(tree, shared);
    ReadAhead ahead([&] { return std::make_unique<Hang>(tree, shared); }, 2, false);
    EXPECT_FALSE(walk(*own, matcher, got, '/', {}, &ahead));
    hung_at_the_end = shared->hanging.load();
    shared->released = true;
  }
  EXPECT_TRUE(hung_at_the_end) << "the walk waited for the read that hangs";
  EXPECT_EQ(got.paths, (Paths{"a", "stuck", "z", "a/b"}));
}

// Memory that runs out on a worker ends the walk on its own thread, as
// on the walk's, where the caller can say so.
TEST(ReadAhead, MemoryRunningOutOnAWorkerEndsTheWalkWhereItCanBeCaught) {
  class Exhausted : public Lister {
   public:
    explicit Exhausted(const VirtualTree& tree) : tree_(tree) {}
    bool list(const Directories& tree, std::uint32_t dir, EntrySink& sink) override {
      if (tree.name(dir) == "d3") throw std::bad_alloc();
      return tree_.list(tree, dir, sink);
    }

   private:
    VirtualTree tree_;
  };
  const kavtest::LocaleScope locale("C");
  const Matcher matcher({});
  const VirtualTree tree = a_larger_tree();
  Collect got;
  const std::unique_ptr<Lister> own = std::make_unique<Exhausted>(tree);
  ReadAhead ahead([&] { return std::make_unique<Exhausted>(tree); }, 2, false);
  EXPECT_THROW(walk(*own, matcher, got, '/', {}, &ahead), std::bad_alloc);
}

// Where the walk must not read (completion), its own lister reads nothing
// while there are workers, and the walk finds the same.
TEST(ReadAhead, TheWalkReadsNothingItselfWhenItMustNot) {
  const kavtest::LocaleScope locale("C");
  const Matcher matcher({});
  VirtualTree plain = a_larger_tree();
  Collect expected;
  ASSERT_TRUE(walk(plain, matcher, expected, '/'));
  const VirtualTree tree = a_larger_tree();
  Copies copies(tree);
  Collect got;
  {
    const std::unique_ptr<Lister> own = copies.make();
    ReadAhead ahead([&copies] { return copies.make(); }, 3, false);
    EXPECT_TRUE(walk(*own, matcher, got, '/', {}, &ahead));
  }
  EXPECT_EQ(got.paths, expected.paths);
  ASSERT_GE(copies.made.size(), 2u);
  EXPECT_EQ(copies.made[0]->listed, Paths{}) << "the walk's own lister is made first";
  EXPECT_EQ(copies.all_listed().size(), plain.listed.size());
}

}  // namespace
}  // namespace kav
