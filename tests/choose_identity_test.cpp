// The directory given is the one listed: --identity before the path,
// --is-here after the change, and no path when a link was swapped in on the
// way while the page was shown.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"
#include "choose_support.h"
#include "messages.h"
#include "picker_text.h"

namespace kavtest {
namespace {

namespace fs = std::filesystem;

// A directory on the way to the one picked, swapped for a symbolic link
// while the page is shown: the path no longer leads where it was listed,
// so no path is given, and the message says why.
TEST(Choose, ALinkSwappedInWhileThePageIsShownIsNoPath) {
  TempDir tmp;
  TempDir outside;
  fs::create_directories(outside / "er/MIXEDcase");
  AtThePrompt run(tmp.path());
  ASSERT_EQ(run.shown(), mixedcase_page());
  fs::rename(run.tree() + "/deep", run.tree() + "/deep_away");
  fs::create_directory_symlink(outside.path(), run.tree() + "/deep");
  ASSERT_EQ(::write(run.child().to_child, "1\n", 2), 2);
  const ChildRun ended = run.end();
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(read_until(run.child().out, "never", 1), "");
  EXPECT_EQ(
      read_until(run.child().err, "now\n", 5),
      "kav: 'deep/er/MIXEDcase' is not the directory that was listed any more: a link or a file stands in "
      "its way now\n");
}

// A directory listed, or one on the way to it, renamed while the page is
// shown and another plain directory put in its place (or, with -L, a link
// on the way pointed elsewhere): the path still leads to a directory by
// the names listed, but not to the one listed, and only the identity
// taken as it was listed tells. No path is given. Untouched, it is.
TEST(Choose, ADirectoryReplacedWhileThePageIsShownIsNoPath) {
  const std::string replaced =
      " is not the directory that was listed any more: another directory stands in its place now\n";
  TempDir outside;
  fs::create_directories(outside / "one");
  fs::create_directories(outside / "two");
  fs::create_directories(outside / "v1/target_deep");
  fs::create_directories(outside / "v2/target_deep");
  // target_link and via lead outside; with -L the page shows target_link,
  // target_plain and via/target_deep.
  const auto linked_tree = [&outside](const std::string& tree) {
    fs::create_directory(tree + "/target_plain");
    fs::create_directory_symlink(outside / "one", tree + "/target_link");
    fs::create_directory_symlink(outside / "v1", tree + "/via");
  };
  const std::string linked_page = "\n" + page({"target_link", "target_plain", "via/target_deep"}) + "*";
  const auto relink = [](const std::string& link, const std::string& to) {
    fs::remove(link);
    fs::create_directory_symlink(to, link);
  };
  struct Row {
    const char* what;
    bool linked;  // on the tree of links, with -L; else the awkward tree
    std::function<void(const std::string& tree)> swap;
    std::string reply;
    int status;
    std::string out;
    std::string err;
  };
  const std::vector<Row> rows = {
      {"untouched", false, [](const std::string&) {}, "1\n", 0, "deep/er/MIXEDcase", ""},
      {"itself replaced", false,
       [](const std::string& tree) {
         fs::rename(tree + "/deep/er/MIXEDcase", tree + "/deep/er/away");
         fs::create_directory(tree + "/deep/er/MIXEDcase");
       },
       "1\n", 1, "", "kav: 'deep/er/MIXEDcase'" + replaced},
      {"one on its way replaced", false,
       [](const std::string& tree) {
         fs::rename(tree + "/deep", tree + "/deep_away");
         fs::create_directories(tree + "/deep/er/MIXEDcase");
       },
       "1\n", 1, "", "kav: 'deep/er/MIXEDcase'" + replaced},
      {"-L, untouched", true, [](const std::string&) {}, "0\n", 0, "target_link", ""},
      {"-L, its link pointed elsewhere", true,
       [&](const std::string& tree) { relink(tree + "/target_link", outside / "two"); }, "0\n", 1, "",
       "kav: 'target_link'" + replaced},
      {"-L, a link on its way pointed elsewhere", true,
       [&](const std::string& tree) { relink(tree + "/via", outside / "v2"); }, "2\n", 1, "",
       "kav: 'via/target_deep'" + replaced},
  };
  for (const Row& row : rows) {
    TempDir tmp;
    PromptSetup how;
    if (row.linked) {
      how.make_tree = linked_tree;
      how.args = {"-L", "target"};
    }
    AtThePrompt run(tmp.path(), how);
    ASSERT_EQ(run.shown(), row.linked ? linked_page : mixedcase_page()) << row.what;
    row.swap(run.tree());
    run.reply(row.reply);
    const ChildRun ended = run.end();
    EXPECT_EQ(ended.status, row.status) << row.what;
    EXPECT_EQ(read_until(run.child().out, "never", 1), row.out) << row.what;
    EXPECT_EQ(read_until(run.child().err, "never", 1), row.err) << row.what;
  }
}

// With --identity the path comes after the directory's identity and a line
// feed; `--is-here` with that identity is 0 in that directory only. Where
// $PWD names another directory than the current one, the path is absolute.
TEST(Choose, IdentityBeforeThePathAndIsHere) {
  TempDir tree;
  make_awkward_tree(tree.path());
  TempDir tmp;
  ChildSetup setup = choose_setup(tree, tmp, {"--identity", "er"});
  setup.environment.push_back("PWD=" + tree.path());
  ChildRun run = run_picker(setup);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::size_t line_feed = run.out.find('\n');
  ASSERT_NE(line_feed, std::string::npos);
  const std::string identity = run.out.substr(0, line_feed);
  EXPECT_EQ(run.out.substr(line_feed + 1), "deep/er");
  struct stat info {};
  ASSERT_EQ(::stat((tree / "deep/er").c_str(), &info), 0);
  EXPECT_EQ(identity, std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino));
  setup.environment.back() = "PWD=" + tmp.path();
  run = run_picker(setup);
  EXPECT_EQ(run.out, identity + "\n" + tree.path() + "/deep/er");
  struct Where {
    std::string dir;
    int status;
    std::string err;
  };
  for (const Where& where :
       {Where{tree / "deep/er", 0, ""}, Where{tree / "deep", 1, "kav: " + kav::moved_message() + "\n"}}) {
    ChildSetup here = choose_setup(tree, tmp, {"--is-here", identity});
    here.dir = where.dir;
    const ChildRun asked = run_picker(here);
    EXPECT_EQ(asked.status, where.status) << where.dir;
    EXPECT_EQ(asked.err, where.err);
    EXPECT_EQ(asked.out, "");
  }
}

}  // namespace
}  // namespace kavtest
