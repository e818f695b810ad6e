#include "walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "collect_sink.h"
#include "locale_scope.h"
#include "virtual_tree.h"

namespace kav {
namespace {

using kavtest::Collect;
using kavtest::VirtualTree;

std::vector<std::string> walked(VirtualTree& tree, const std::vector<std::string>& words,
                                long* left = nullptr, const WalkLimits& limits = {}) {
  const kavtest::LocaleScope locale("C");
  const Matcher matcher(words);
  Collect sink;
  // A walk without end (a loop gone into) fails here rather than runs on.
  sink.stop_after = 10000;
  EXPECT_TRUE(walk(tree, matcher, sink, '/', limits));
  if (left != nullptr) *left = sink.left;
  return sink.paths;
}

using Paths = std::vector<std::string>;

TEST(Walk, ShallowestFirstThenByteOrderOfTheWholePath) {
  VirtualTree tree;
  // Added out of order: the walk sorts. "foo-bar" and "foo.d" sort before
  // "foo/..." below them, though "foo" sorts before both: a dash and a dot
  // come before the separator.
  for (const char* path : {"foo/x", "zeta", "foo-bar/x", "foo.d/x", "Upper/x", "a b/x", "foo/x/deep",
                           "foo-bar/x/deep", "foo/a", "foo/x-y"}) {
    tree.add(path);
  }
  EXPECT_EQ(walked(tree, {}),
            (Paths{"Upper", "a b", "foo", "foo-bar", "foo.d", "zeta",                        //
                   "Upper/x", "a b/x", "foo-bar/x", "foo.d/x", "foo/a", "foo/x", "foo/x-y",  //
                   "foo-bar/x/deep", "foo/x/deep"}));
}

TEST(Walk, OrdersSiblingsThatArePrefixesOfEachOther) {
  VirtualTree tree;
  for (const char* path : {"p/a", "p-q/a", "p/a/z", "p/a-b/z", "p-q/a/z", "p/a.b/z", "p!/a/z"})
    tree.add(path);
  EXPECT_EQ(walked(tree, {"z"}), (Paths{"p!/a/z", "p-q/a/z", "p/a-b/z", "p/a.b/z", "p/a/z"}));
}

// A high byte sorts after the separator as after any ASCII byte: bytes are
// compared as unsigned, so "caf/src" comes before "caf\xe9/src".
TEST(Walk, BytesOf128AndMoreSortAfterTheSeparator) {
  VirtualTree tree;
  for (const char* path : {"caf\xe9/src", "caf/src", "caf\x80x/src", "caf-/src"}) tree.add(path);
  EXPECT_EQ(walked(tree, {"src"}), (Paths{"caf-/src", "caf/src", "caf\x80x/src", "caf\xe9/src"}));
}

// The order against its definition, on random trees whose names are made of
// the bytes that sort around the separator: shallowest first, then plain
// byte order of the path with '/' between names, whatever separator the
// walk joins them with.
TEST(Walk, OrderIsDepthThenPlainByteOrderOnRandomTrees) {
  const std::string bytes = "a-.0A_~\x80\xe9\xff";
  for (unsigned seed = 1; seed <= 50; ++seed) {
    std::mt19937 random(seed);
    VirtualTree tree;
    std::set<std::string> directories;
    for (int n = 0; n < 60; ++n) {
      std::string path;
      const int depth = 1 + static_cast<int>(random() % 4);
      for (int level = 0; level < depth; ++level) {
        std::string name;
        const int size = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < size; ++i) name += bytes[random() % bytes.size()];
        if (name[0] == '.') name[0] = 'a';  // a dot first would hide it
        path += (path.empty() ? "" : "/") + name;
        directories.insert(path);
      }
      tree.add(path);
    }
    Paths expected(directories.begin(), directories.end());
    std::stable_sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
      return std::count(a.begin(), a.end(), '/') < std::count(b.begin(), b.end(), '/');
    });
    ASSERT_EQ(walked(tree, {}), expected) << "seed " << seed;

    const kavtest::LocaleScope locale("C");
    const Matcher matcher({});
    Collect backslashed;
    ASSERT_TRUE(walk(tree, matcher, backslashed, '\\'));
    for (std::string& path : expected) std::replace(path.begin(), path.end(), '/', '\\');
    ASSERT_EQ(backslashed.paths, expected) << "seed " << seed;
  }
}

TEST(Walk, PassesOverDotNamesFilesAndLinksWithoutLookingAtThem) {
  VirtualTree tree;
  tree.add("src");
  tree.add(".git/src");
  tree.add(".hidden/deep/src");
  tree.add("lib/.cache/src");
  tree.add("src_file", VirtualTree::Kind::file);
  tree.add("src_link", VirtualTree::Kind::link);
  tree.add("lib/src");
  EXPECT_EQ(walked(tree, {"src"}), (Paths{"src", "lib/src"}));
  for (const std::string& listed : tree.listed) EXPECT_EQ(listed.find('.'), std::string::npos) << listed;
  for (const std::string& name : tree.looked_at) EXPECT_EQ(name.find("/."), std::string::npos) << name;
  EXPECT_EQ(tree.looked_at, (Paths{"src", "lib", "src_file", "src_link", "lib/src"}));
}

TEST(Walk, PassesOverWhatCannotBeRead) {
  VirtualTree tree;
  tree.add("closed/inside");
  tree.add("open/inside");
  tree.make_unreadable("closed");
  EXPECT_EQ(walked(tree, {"inside"}), (Paths{"open/inside"}));
}

TEST(Walk, LeavesOutAndCountsPathsWithAControlCharacter) {
  VirtualTree tree;
  for (const char* path : {"ok_x", "line\nfeed_x", "cr\r\t0: fake_x", "del\x7f_x", "bell\a/x", "bell\a/ok_x",
                           "ok_dir/x", "tab\tdir/deeper/x"}) {
    tree.add(path);
  }
  long left = 0;
  EXPECT_EQ(walked(tree, {"x"}, &left), (Paths{"ok_x", "ok_dir/x"}));
  EXPECT_EQ(left, 6);
  // Only candidates are counted: without a match nothing is said.
  EXPECT_EQ(walked(tree, {"ok_dir"}, &left), (Paths{"ok_dir"}));
  EXPECT_EQ(left, 0);
  // Bytes of 128 and more are no control characters.
  VirtualTree high;
  high.add("caf\xe9/x\xff");
  EXPECT_EQ(walked(high, {"x"}, &left), (Paths{"caf\xe9/x\xff"}));
  EXPECT_EQ(left, 0);
}

TEST(Walk, SeveralWordsFollowThePathDown) {
  VirtualTree tree;
  for (const char* path : {"node_modules/@babel/parser/src", "node_modules/@babel/parser/lib", "src/parser",
                           "parser/x/src", "parsers/src/src"}) {
    tree.add(path);
  }
  EXPECT_EQ(walked(tree, {"parser", "src"}),
            (Paths{"parsers/src", "parser/x/src", "parsers/src/src", "node_modules/@babel/parser/src"}));
  EXPECT_EQ(walked(tree, {"src", "parser"}), (Paths{"src/parser"}));
}

TEST(Walk, StopsAsSoonAsTheSinkSaysSo) {
  VirtualTree tree;
  for (const char* path : {"a/b/c", "b/c/d", "c/d/e"}) tree.add(path);
  const kavtest::LocaleScope locale("C");
  const Matcher matcher({});
  Collect sink;
  sink.stop_after = 4;
  EXPECT_FALSE(walk(tree, matcher, sink, '/'));
  EXPECT_EQ(sink.paths, (Paths{"a", "b", "c", "a/b"}));
  EXPECT_EQ(tree.listed, (Paths{"", "a"})) << "nothing more is read once stopped";
}

TEST(Walk, JoinsWithTheSeparatorItIsGiven) {
  VirtualTree tree;
  tree.add("a/b/c");
  const kavtest::LocaleScope locale("C");
  const Matcher matcher({"c"});
  Collect sink;
  EXPECT_TRUE(walk(tree, matcher, sink, '\\'));
  EXPECT_EQ(sink.paths, (Paths{"a\\b\\c"}));
}

// A directory that takes long to read must not hold back what is already
// final: when the walk reaches it, every shallower candidate, and those of
// its own level from the parents listed before it, have been handed on.
TEST(Walk, HandsOnFinalCandidatesBeforeReadingFurther) {
  VirtualTree tree;
  for (const char* path : {"m1", "m2", "a/m3", "b/slow/m5", "b/m4", "c/m6", "c/d/m7"}) tree.add(path);
  const kavtest::LocaleScope locale("C");
  const Matcher matcher({"m"});
  Collect sink;
  Paths seen_when_slow;
  bool reached = false;
  tree.on_list = [&](const std::string& path) {
    if (path != "b/slow") return;
    reached = true;
    seen_when_slow = sink.paths;
  };
  EXPECT_TRUE(walk(tree, matcher, sink, '/'));
  ASSERT_TRUE(reached);
  EXPECT_EQ(seen_when_slow, (Paths{"m1", "m2", "a/m3", "b/m4", "c/m6"}));
  EXPECT_EQ(sink.paths, (Paths{"m1", "m2", "a/m3", "b/m4", "c/m6", "b/slow/m5", "c/d/m7"}));
}

WalkLimits skipping(std::vector<std::string> names) {
  WalkLimits limits;
  limits.skip = std::move(names);
  return limits;
}

TEST(Walk, DoesNotGoIntoSkippedNamesInAnyCaseThoughTheyAreCandidates) {
  VirtualTree tree;
  for (const char* path : {"node_modules/pkg/src", "Node_Modules/src", "app/node_modules/src", "src",
                           "app/src", "lib/NODE_MODULES", "node_modules_not/src", "build/src"}) {
    tree.add(path);
  }
  const WalkLimits limits = skipping({"node_modules", "BUILD"});
  EXPECT_EQ(walked(tree, {"src"}, nullptr, limits), (Paths{"src", "app/src", "node_modules_not/src"}));
  EXPECT_EQ(tree.listed,
            (Paths{"", "app", "lib", "node_modules_not", "src", "app/src", "node_modules_not/src"}));
  tree.listed.clear();
  EXPECT_EQ(
      walked(tree, {"node_modules"}, nullptr, limits),
      (Paths{"Node_Modules", "node_modules", "node_modules_not", "app/node_modules", "lib/NODE_MODULES"}));
  // Without a name to skip, every one is gone into.
  EXPECT_EQ(walked(tree, {"src"}),
            (Paths{"src", "Node_Modules/src", "app/src", "build/src", "node_modules_not/src",
                   "app/node_modules/src", "node_modules/pkg/src"}));
}

// The directories at the deepest level allowed are candidates, and are not
// read: a depth of N lists the first N levels only.
TEST(Walk, ReadsNoDeeperThanTheDepthAllows) {
  VirtualTree tree;
  for (const char* path : {"a/b/c/d", "e/f", "g"}) tree.add(path);
  struct Case {
    std::size_t depth;
    Paths candidates;
    Paths listed;
  };
  const Case cases[] = {
      {1, {"a", "e", "g"}, {""}},
      {2, {"a", "e", "g", "a/b", "e/f"}, {"", "a", "e", "g"}},
      {3, {"a", "e", "g", "a/b", "e/f", "a/b/c"}, {"", "a", "e", "g", "a/b", "e/f"}},
      {4, {"a", "e", "g", "a/b", "e/f", "a/b/c", "a/b/c/d"}, {"", "a", "e", "g", "a/b", "e/f", "a/b/c"}},
  };
  for (const Case& c : cases) {
    WalkLimits limits;
    limits.depth = c.depth;
    tree.listed.clear();
    EXPECT_EQ(walked(tree, {}, nullptr, limits), c.candidates) << c.depth;
    EXPECT_EQ(tree.listed, c.listed) << c.depth;
  }
  // Without a limit, every directory is read.
  tree.listed.clear();
  EXPECT_EQ(walked(tree, {"d"}), (Paths{"a/b/c/d"}));
  EXPECT_EQ(tree.listed.size(), 8u);
}

// A directory bound inside itself shows its whole tree again, without end:
// the walk stops going down where a directory is one of its ancestors, and
// takes it as a candidate all the same. Two directories of one identity
// side by side are no loop.
TEST(Walk, DoesNotGoIntoADirectoryThatIsItsOwnAncestor) {
  VirtualTree tree;
  for (const char* path : {"a/b/x", "c/x"}) tree.add(path);
  tree.bind("a/b/up", "a");
  tree.bind("top", "");
  tree.bind("c/twin", "a/b");
  // c/twin/up is a, no ancestor of it on this path, so it is gone into;
  // its b is c/twin, which is.
  const Paths all = {"a",      "c",     "top",       "a/b",      "c/twin",     "c/x",
                     "a/b/up", "a/b/x", "c/twin/up", "c/twin/x", "c/twin/up/b"};
  EXPECT_EQ(walked(tree, {}), all);
  for (const char* unread : {"a/b/up/", "top/"}) {
    for (const std::string& listed : tree.listed) EXPECT_NE(listed.rfind(unread, 0), 0u) << listed;
  }
  // Only the top's own subdirectories are gone into: each later loop goes
  // back to one of them.
  for (const std::string& listed : tree.looked_at) EXPECT_NE(listed.rfind("top/", 0), 0u) << listed;
  // With -x just the same.
  WalkLimits limits;
  limits.one_file_system = true;
  EXPECT_EQ(walked(tree, {}, nullptr, limits), all);
}

TEST(Walk, OnOneFileSystemDoesNotGoIntoAMountButTakesIt) {
  VirtualTree tree;
  for (const char* path : {"m/inside/deeper", "m2/inside", "plain/inside", "plain/m3/inside"}) tree.add(path);
  tree.mount("m");
  tree.mount("plain/m3");
  WalkLimits limits;
  limits.one_file_system = true;
  EXPECT_EQ(walked(tree, {"m"}, nullptr, limits), (Paths{"m", "m2", "plain/m3"}));
  EXPECT_EQ(walked(tree, {"inside"}, nullptr, limits), (Paths{"m2/inside", "plain/inside"}));
  for (const std::string& name : tree.looked_at) {
    EXPECT_NE(name.rfind("m/", 0), 0u) << name;
    EXPECT_NE(name.rfind("plain/m3/", 0), 0u) << name;
  }
  // Without it, every file system is walked.
  EXPECT_EQ(walked(tree, {"inside"}), (Paths{"m/inside", "m2/inside", "plain/inside", "plain/m3/inside"}));
}

}  // namespace
}  // namespace kav
