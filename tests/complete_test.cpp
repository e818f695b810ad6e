#include "complete.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "locale_scope.h"
#include "virtual_tree.h"

namespace kav {
namespace {

using kavtest::VirtualTree;
using Names = std::vector<std::string>;

Names complete_in(VirtualTree& tree, const std::vector<std::string>& words, std::size_t most) {
  const kavtest::LocaleScope locale("C");
  const Matcher matcher(words);
  return complete_names(tree, matcher, most, '/');
}

TEST(Complete, OffersEachDistinctNameOnceShallowestFirst) {
  VirtualTree tree;
  for (const char* path : {"zsrc", "lib/src", "src", "a/b/src", "a/SRC-gen", "src/.hidden_src", "x\ny_src"}) {
    tree.add(path);
  }
  EXPECT_EQ(complete_in(tree, {"src"}, 100), (Names{"src", "zsrc", "SRC-gen"}));
}

TEST(Complete, TakesTheCandidatesOfEveryWordTyped) {
  VirtualTree tree;
  for (const char* path : {"parser/src", "parser/lib/style", "other/src", "parser/deep/sx"}) tree.add(path);
  EXPECT_EQ(complete_in(tree, {"parser", "s"}, 100), (Names{"src", "sx", "style"}));
}

// A word with slashes is completed whole: the names it covers, from the
// end of each candidate's path, as the word would be typed again.
TEST(Complete, AWordWithSlashesGetsAsManyNames) {
  VirtualTree tree;
  for (const char* path : {"crates/bevy_pbr", "x/crates/bevy_ui", "x/crates/bevy_pbr", "crates/y/bevy_z"}) {
    tree.add(path);
  }
  EXPECT_EQ(complete_in(tree, {"crates/bevy"}, 100), (Names{"crates/bevy_pbr", "crates/bevy_ui"}));
  EXPECT_EQ(complete_in(tree, {"x", "crates/bevy_u"}, 100), (Names{"crates/bevy_ui"}));
}

// A bounded listing reads only the levels it needs: here the first level
// holds enough names, so nothing below it is opened.
TEST(Complete, StopsReadingOnceItHasEnoughNames) {
  VirtualTree tree;
  for (int a = 0; a < 20; ++a) {
    for (int b = 0; b < 20; ++b) tree.add("d" + std::to_string(100 + a) + "/e" + std::to_string(100 + b));
  }
  EXPECT_EQ(complete_in(tree, {"d"}, 5), (Names{"d100", "d101", "d102", "d103", "d104"}));
  EXPECT_EQ(tree.listed, (Names{""}));
  tree.listed.clear();
  EXPECT_EQ(complete_in(tree, {"e"}, 3), (Names{"e100", "e101", "e102"}));
  EXPECT_EQ(tree.listed, (Names{"", "d100"}));
  EXPECT_TRUE(complete_in(tree, {"e"}, 0).empty());
}

// When time is up the walk stops where it is, and what it has found by
// then is offered, shallowest first.
TEST(Complete, OffersWhatItHasFoundWhenTimeIsUp) {
  VirtualTree tree;
  for (const char* path : {"a/x1/x4", "b/x2", "c/x3", "d/x5"}) tree.add(path);
  const kavtest::LocaleScope locale("C");
  const Matcher matcher({"x"});
  std::size_t listed = 0;
  tree.on_list = [&listed](const std::string&) { ++listed; };
  // The top, "a" and "b" are listed before time is up.
  const auto time_is_up = [&listed] { return listed >= 3; };
  EXPECT_EQ(complete_names(tree, matcher, 100, '/', {}, time_is_up), (Names{"x1", "x2"}));
  EXPECT_EQ(tree.listed, (Names{"", "a", "b"}));
}

// Leaves out every path that holds a '#', as a platform's writer leaves out
// what its shell could not enter.
class NoHash : public PathWriter {
 public:
  bool write(std::string_view path, std::string& out, LeftOut* why) override {
    if (path.find('#') != std::string_view::npos) {
      *why = LeftOut::not_searchable;
      return false;
    }
    out.assign(path);
    return true;
  }
};

// Only what the search would hand on gives a name, and the names counted
// toward the most are those offered: a name whose first candidate is left
// out comes from a later one.
TEST(Complete, OffersOnlyTheNamesOfWhatTheWriterHandsOn) {
  VirtualTree tree;
  for (const char* path : {"x#", "x1", "#sh/x2", "a/x3", "b/x2", "c/x4"}) tree.add(path);
  const kavtest::LocaleScope locale("C");
  const Matcher matcher({"x"});
  NoHash writer;
  EXPECT_EQ(complete_names(tree, matcher, 3, '/', {}, nullptr, &writer), (Names{"x1", "x3", "x2"}));
}

}  // namespace
}  // namespace kav
