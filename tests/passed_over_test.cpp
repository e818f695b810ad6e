#include "passed_over.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collect_sink.h"
#include "locale_scope.h"
#include "virtual_tree.h"
#include "walk.h"

namespace kav {
namespace {

using kavtest::VirtualTree;

// Keeps the doors the walk tells of, and nothing else.
class Doors final : public kavtest::Collect {
 public:
  void passed_over(std::string_view path, bool link, int progress, std::size_t depth) override {
    doors.push_back(Door{std::string(path), link, progress, depth});
  }
  std::vector<Door> doors;
};

// A tree with hidden directories, links of each kind, and kav's own.
VirtualTree doors_tree() {
  VirtualTree tree;
  for (const char* path : {"src/x", ".github/workflows", "lib/.cache/x", "lib/.cache/deep/er/x",
                           ".kav.abc123/x", "far/away/x"}) {
    tree.add(path);
  }
  tree.link("docs", "far");     // into the plain tree
  tree.link("lib/up", "");      // back to the start
  tree.link("dangling", "no");  // to nothing
  tree.add("file", VirtualTree::Kind::file);
  return tree;
}

std::vector<Door> walked_doors(VirtualTree& tree, const std::vector<std::string>& words) {
  const Matcher matcher(words);
  Doors sink;
  EXPECT_TRUE(walk(tree, matcher, sink, '/'));
  return sink.doors;
}

// Told by the walk once each parent is listed, with the parent's progress,
// never kav's own private directories.
TEST(PassedOver, TheWalkTellsEachDoorWithItsParentsProgress) {
  const kavtest::LocaleScope locale("C");
  VirtualTree tree = doors_tree();
  const std::vector<Door> doors = walked_doors(tree, {"lib", "x"});
  std::vector<std::string> told;
  for (const Door& door : doors) {
    told.push_back(door.path + (door.link ? " link " : " hidden ") + std::to_string(door.progress) + " " +
                   std::to_string(door.depth));
  }
  // In the order of the listing, each directory's once it is listed.
  std::sort(told.begin(), told.begin() + 3);
  EXPECT_EQ(told, (std::vector<std::string>{".github hidden 0 1", "dangling link 0 1", "docs link 0 1",
                                            "lib/.cache hidden 1 2", "lib/up link 1 2"}));
}

struct Looked {
  std::vector<std::string> words;
  bool links;
  long found;
};

// What lies at and below the doors, as -H or -L would find it: the
// progress carried from the door's parent, each directory once, a link
// back to the start or to nothing leading nowhere.
TEST(PassedOver, CountsWhatLiesBelowTheDoors) {
  const kavtest::LocaleScope locale("C");
  const Looked rows[] = {
      {{"workflows"}, false, 1}, {{"github"}, false, 1},  {{"x"}, false, 2},   {{"lib", "x"}, false, 2},
      {{"src", "x"}, false, 0},  {{"nothing"}, false, 0}, {{"away"}, true, 1}, {{"docs"}, true, 1},
      {{"up"}, true, 0},         {{"dangling"}, true, 0}, {{"x"}, true, 1},    {{"workflows"}, true, 0},
  };
  for (const Looked& row : rows) {
    VirtualTree tree = doors_tree();
    const Matcher matcher(row.words);
    const std::vector<Door> doors = walked_doors(tree, row.words);
    WalkLimits limits;
    (row.links ? limits.follow : limits.hidden) = true;
    EXPECT_EQ(count_below(tree, matcher, doors, row.links, '/', limits), row.found)
        << ::testing::PrintToString(row.words) << (row.links ? " through links" : " hidden");
  }
}

// Within the depth, and within the number of directories it may list.
TEST(PassedOver, LooksNoDeeperNorFurtherThanAllowed) {
  const kavtest::LocaleScope locale("C");
  VirtualTree tree = doors_tree();
  const Matcher matcher({"x"});
  const std::vector<Door> doors = walked_doors(tree, {"x"});
  WalkLimits limits;
  limits.hidden = true;
  limits.depth = 3;
  EXPECT_EQ(count_below(tree, matcher, doors, false, '/', limits), 1) << "lib/.cache/x, not the deeper one";
  limits.depth = WalkLimits().depth;
  // A candidate counts once it is listed: the fourth directory is.
  tree.listed.clear();
  EXPECT_EQ(count_below(tree, matcher, doors, false, '/', limits, 4), 1);
  EXPECT_EQ(tree.listed,
            (std::vector<std::string>{"", ".github", "lib/.cache", ".github/workflows", "lib/.cache/x"}));
  EXPECT_EQ(count_below(tree, matcher, doors, false, '/', limits, 3), 0);
}

}  // namespace
}  // namespace kav
