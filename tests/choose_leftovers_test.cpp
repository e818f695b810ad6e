// kav_choose's private directories in $TMPDIR: a later run removes what
// killed runs left and nothing else, a directory renamed and replaced under
// a run redirects nothing, and another run's directory is no candidate.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <set>
#include <string>

#include "child_process.h"
#include "choose_support.h"
#include "posix_session.h"

namespace kavtest {
namespace {

namespace fs = std::filesystem;

// A later run removes what runs killed by SIGKILL left in $TMPDIR, and
// never what a live run holds, what a run may be making right now, what is
// not a run's, or another user's.
TEST(Choose, ALaterRunRemovesWhatKilledRunsLeftAndNothingElse) {
  TempDir tmp;
  std::set<std::string> killed;
  {
    AtThePrompt run(tmp.path());
    ASSERT_EQ(run.shown(), mixedcase_page());
    ::kill(run.child().pid, SIGKILL);
    (void)run.end();
    killed = private_dirs(tmp.path());
    ASSERT_EQ(killed.size(), 1U) << "the kill left nothing to remove";
  }
  // A run killed before it made its pipe, long ago; and one made just now.
  fs::create_directory(tmp / ".kav.Before");
  const timespec long_ago[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (tmp / ".kav.Before").c_str(), long_ago, 0), 0);
  fs::create_directory(tmp / ".kav.Making");
  // Names that only look like a run's.
  fs::create_directories(tmp / ".kav.longer1/kav_dir_selected.txt");
  ASSERT_EQ(::mkfifo((tmp / ".kav.longer1/kav_dirs_found.txt").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((tmp / ".kav.a-pipe").c_str(), 0600), 0);
  // Another user's run, killed: its directory is not ours to remove.
  const bool root = ::geteuid() == 0;
  if (root) {
    fs::create_directory(tmp / ".kav.Others");
    ASSERT_EQ(::mkfifo((tmp / ".kav.Others/kav_dirs_found.txt").c_str(), 0600), 0);
    ASSERT_EQ(::chown((tmp / ".kav.Others").c_str(), nobody_uid(), nobody_uid()), 0);
  }
  const std::set<std::string> before = private_dirs(tmp.path());
  AtThePrompt live(tmp.path());
  ASSERT_EQ(live.shown(), mixedcase_page());
  std::set<std::string> lives = private_dirs(tmp.path());
  for (const std::string& name : before) lives.erase(name);
  ASSERT_EQ(lives.size(), 1U);
  const std::string live_dir = tmp / *lives.begin();

  TempDir tree;
  make_awkward_tree(tree.path());
  TempDir own_tmp;
  ChildSetup setup = choose_setup(tree, own_tmp, {"mixedcase"});
  setup.environment.push_back("TMPDIR=" + tmp.path());
  setup.input = "0\n";
  const ChildRun later = run_picker(setup);
  EXPECT_EQ(later.status, 0) << later.err;
  EXPECT_EQ(later.out, "MixedCase");

  EXPECT_FALSE(fs::exists(tmp / *killed.begin())) << "the killed run's directory is left";
  EXPECT_FALSE(fs::exists(tmp / ".kav.Before"));
  EXPECT_TRUE(fs::is_directory(tmp / ".kav.Making"));
  EXPECT_TRUE(fs::exists(tmp / ".kav.longer1/kav_dirs_found.txt"));
  EXPECT_TRUE(fs::exists(tmp / ".kav.longer1/kav_dir_selected.txt"));
  EXPECT_TRUE(fs::exists(tmp / ".kav.a-pipe"));
  if (root) {
    EXPECT_TRUE(fs::exists(tmp / ".kav.Others/kav_dirs_found.txt"));
  }
  EXPECT_TRUE(fs::exists(live_dir + "/kav_dirs_found.txt")) << "the live run's pipe is gone";
  // And the live run goes on to its end.
  ASSERT_EQ(::write(live.child().to_child, "1\n", 2), 2);
  const ChildRun ended = live.end();
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(read_until(live.child().out, "deep/er/MIXEDcase", 5), "deep/er/MIXEDcase");
  EXPECT_FALSE(fs::exists(live_dir));
}

// In a shared $TMPDIR without the sticky bit anyone may rename a run's
// private directory and put one of their own in its place: the run goes on
// in its own, takes the pick from there, and leaves the other one alone,
// whether it holds a selection to mislead the run or nothing at all (then
// its name alone would let it be removed).
TEST(Choose, APrivateDirectoryRenamedAndReplacedRedirectsNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run kav_choose as another user";
  for (const bool holding : {true, false}) {
    TempDir shared;
    ASSERT_EQ(::chmod(shared.path().c_str(), 0777), 0);
    AtThePrompt run(shared.path(), PromptSetup{false, true});
    ASSERT_EQ(run.shown(), mixedcase_page());
    const std::set<std::string> made = private_dirs(shared.path());
    ASSERT_EQ(made.size(), 1U);
    const std::string name = *made.begin();
    fs::rename(shared / name, shared / "moved");
    fs::create_directory(shared / name);
    ASSERT_EQ(::chmod((shared / name).c_str(), 0777), 0);
    if (holding) write_file(shared / name + "/" + kav::kSelectionName, "\"MixedCase\"");
    ASSERT_EQ(::write(run.child().to_child, "1\n", 2), 2);
    const ChildRun ended = run.end();
    EXPECT_EQ(ended.status, 0) << holding;
    EXPECT_EQ(read_until(run.child().out, "deep/er/MIXEDcase", 5), "deep/er/MIXEDcase") << holding;
    ASSERT_TRUE(fs::is_directory(shared / name)) << holding << ": the one put in its place was removed";
    if (holding) {
      EXPECT_EQ(read_file(shared / name + "/" + kav::kSelectionName), "\"MixedCase\"");
    }
    EXPECT_TRUE(fs::is_empty(shared / "moved")) << holding << ": the run's own files are left";
  }
}

// With $TMPDIR below the current directory, one run's private directory is
// hidden from another's walk.
TEST(Choose, AnotherRunsPrivateDirectoryIsNoCandidate) {
  TempDir outer;
  fs::create_directories(outer / "tmp");
  fs::create_directories(outer / "work/kav_like");
  AtThePrompt waiting(outer / "tmp");
  ASSERT_FALSE(empty_directory(outer / "tmp"));
  ChildSetup setup;
  setup.command = {KAV_CHOOSE_PATH, "kav"};
  setup.dir = outer.path();
  setup.environment = {"TMPDIR=" + outer / "tmp", std::string("KAV_PICKER=") + KAV_PICKER_PATH};
  const ChildRun run = run_picker(setup);
  EXPECT_EQ(run.out, "work/kav_like");
  EXPECT_EQ(run.status, 0);
}

}  // namespace
}  // namespace kavtest
