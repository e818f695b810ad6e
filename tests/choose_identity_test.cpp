// The directory given is the one listed: --identity before the path,
// --is-here after the change, and no path when a link was swapped in on the
// way while the page was shown.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "child_process.h"
#include "choose_support.h"
#include "messages.h"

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
