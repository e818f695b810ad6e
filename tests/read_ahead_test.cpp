#include "read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
    bool list(const std::vector<std::string_view>& path, EntrySink& sink) override {
      return tree_->list(path, sink);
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
        ReadAhead ahead([&copies] { return copies.make(); }, 3);
        EXPECT_TRUE(walk(ahead, matcher, got, '/', limits));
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
    ReadAhead ahead([&copies] { return copies.make(); }, 2);
    EXPECT_FALSE(walk(ahead, matcher, got, '/'));
  }
  ASSERT_EQ(got.paths.size(), 20u);
  EXPECT_EQ(got.paths.front(), "d0");
}

// A worker is still reading a directory, slowly, when the walk stops: the
// walk must not end before that read has, since the read uses the walk's
// own sink.
TEST(ReadAhead, AWalkEndsOnlyOnceNothingIsReadForIt) {
  class Slow : public Lister {
   public:
    Slow(const VirtualTree& tree, std::atomic<int>& reading) : tree_(tree), reading_(reading) {}
    bool list(const std::vector<std::string_view>& path, EntrySink& sink) override {
      ++reading_;
      if (path.size() == 1 && path[0] == "d9") std::this_thread::sleep_for(std::chrono::milliseconds(300));
      const bool readable = tree_.list(path, sink);
      --reading_;
      return readable;
    }

   private:
    VirtualTree tree_;
    std::atomic<int>& reading_;
  };

  const kavtest::LocaleScope locale("C");
  const Matcher matcher({});
  const VirtualTree tree = a_larger_tree();
  std::atomic<int> reading{0};
  Collect got;
  // Past the first level's twelve, so that the second level has been
  // announced and is being read.
  got.stop_after = 13;
  ReadAhead ahead([&] { return std::make_unique<Slow>(tree, reading); }, 3);
  EXPECT_FALSE(walk(ahead, matcher, got, '/'));
  EXPECT_EQ(reading.load(), 0) << "a read went on after the walk had ended";
}

// A walk that may stop soon (completion) reads its first directories
// itself: the workers read none of them, and none ahead of them.
TEST(ReadAhead, TheWalkReadsItsFirstDirectoriesAlone) {
  const kavtest::LocaleScope locale("C");
  const Matcher matcher({});
  VirtualTree plain = a_larger_tree();
  Collect expected;
  ASSERT_TRUE(walk(plain, matcher, expected, '/'));
  const VirtualTree tree = a_larger_tree();
  Copies copies(tree);
  constexpr std::size_t kAlone = 20;
  Collect got;
  {
    ReadAhead ahead([&copies] { return copies.make(); }, 3, kAlone);
    EXPECT_TRUE(walk(ahead, matcher, got, '/'));
  }
  EXPECT_EQ(got.paths, expected.paths);
  ASSERT_GE(copies.made.size(), 1u);
  const Paths& own = copies.made[0]->listed;  // the walk's own lister is made first
  ASSERT_GE(own.size(), kAlone);
  EXPECT_EQ(Paths(own.begin(), own.begin() + kAlone),
            Paths(plain.listed.begin(), plain.listed.begin() + kAlone));
  for (std::size_t worker = 1; worker < copies.made.size(); ++worker) {
    for (const std::string& path : copies.made[worker]->listed) {
      EXPECT_EQ(std::find(plain.listed.begin(), plain.listed.begin() + kAlone, path),
                plain.listed.begin() + kAlone)
          << path << " was read by a worker";
    }
  }
}

}  // namespace
}  // namespace kav
