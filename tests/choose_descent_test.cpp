// How far kav_choose's walk goes down on real trees: not into another file
// system with -x, not around a bind-mount loop, and no further than a
// bounded listing or a depth needs.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "choose_support.h"

namespace kavtest {
namespace {

namespace fs = std::filesystem;

struct OnTheMounts {
  std::vector<std::string> args;
  std::string out;
  int status;
};

// Runs each row's kav_choose in `tree`, no picker wanted.
void expect_rows(const TempDir& tree, const std::vector<OnTheMounts>& rows) {
  for (const OnTheMounts& row : rows) {
    TempDir tmp;
    ChildSetup setup = choose_setup(tree, tmp, row.args);
    setup.environment.push_back("KAV_OPTIONS");
    const ChildRun run = run_picker(setup);
    EXPECT_EQ(run.out, row.out) << ::testing::PrintToString(row.args) << ": " << run.err;
    EXPECT_EQ(run.status, row.status) << ::testing::PrintToString(row.args);
  }
}

// -x does not go into a file system mounted inside the tree; the mount
// point itself is a candidate.
TEST(Choose, OneFileSystemLeavesATmpfsMountedInsideUnread) {
  TempDir tree;
  fs::create_directories(tree / "data/x_here");
  fs::create_directories(tree / "mnt");
  const Mounted other(tree / "mnt", "size=64k");
  if (!other.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  fs::create_directories(tree / "mnt/x_there/x_deeper");
  expect_rows(tree, {
                        {{"-x", "x_"}, "data/x_here", 0},
                        {{"--one-file-system", "mnt"}, "mnt", 0},
                        {{"--complete", "100", "-x", "x_"}, "x_here\n", 0},
                        {{"--complete", "100", "x_"}, "x_here\nx_there\nx_deeper\n", 0},
                    });
}

// A directory bound inside itself is a tree without end: the walk does
// not go into a directory that is one of its ancestors, with -x or without.
TEST(Choose, ABindMountLoopEndsTheDescentThere) {
  TempDir tree;
  fs::create_directories(tree / "a/b/loop");
  fs::create_directories(tree / "c");
  const Mounted loop(Mounted::Bind{}, tree.path(), tree / "a/b/loop");
  if (!loop.ok()) GTEST_SKIP() << "cannot bind-mount here (needs root)";
  expect_rows(tree, {
                        {{"loop"}, "a/b/loop", 0},
                        {{"-x", "loop"}, "a/b/loop", 0},
                        {{"c"}, "c", 0},
                        {{"--complete", "100", ""}, "a\nc\nb\nloop\n", 0},
                    });
}

// A bounded listing on a large tree opens only the directories it needs:
// counted by strace, the system calls that open one.
long directories_opened(const std::string& dir, const std::vector<std::string>& args) {
  TempDir traced;
  ChildSetup setup;
  setup.command = {strace_program(), "-f",           "-qq", "-e", "trace=openat,openat2", "-o",
                   traced / "calls", KAV_CHOOSE_PATH};
  setup.command.insert(setup.command.end(), args.begin(), args.end());
  setup.dir = dir;
  // The leak checker of a sanitizer build cannot work under strace.
  setup.environment = {"ASAN_OPTIONS=detect_leaks=0"};
  const ChildRun run = run_picker(setup);
  EXPECT_EQ(run.status, args[0] == "--complete" ? 0 : 1) << run.err;
  const std::string calls = read_file(traced / "calls");
  return count_of(calls, "O_DIRECTORY");
}

TEST(Complete, StopsEarlyOnALargeTreeAndADepthOpensOnlyTheLevelsAboveIt) {
  if (strace_program() == nullptr) GTEST_SKIP() << "this machine lacks strace";
  TempDir tree;
  for (int a = 0; a < 20; ++a) {
    for (int b = 0; b < 20; ++b) {
      for (int c = 0; c < 5; ++c) {
        fs::create_directories(
            tree / ("d" + std::to_string(a) + "/e" + std::to_string(b) + "/f" + std::to_string(c)));
      }
    }
  }
  // Twenty names on the first level hold a "d": the top alone gives ten.
  EXPECT_EQ(directories_opened(tree.path(), {"--complete", "10", "d"}), 1);
  // The second level's first directory holds twenty names with an "e".
  EXPECT_EQ(directories_opened(tree.path(), {"--complete", "15", "e"}), 2);
  // Against the whole walk, which opens every directory.
  EXPECT_GE(directories_opened(tree.path(), {"no_such_name"}), 1 + 20 + 20 * 20 + 20 * 20 * 5);
  // A depth limit opens the levels above it only, once each: the start, and
  // then its twenty subdirectories.
  EXPECT_EQ(directories_opened(tree.path(), {"-d", "1", "no_such_name"}), 1);
  EXPECT_EQ(directories_opened(tree.path(), {"-d", "2", "no_such_name"}), 1 + 20);
  EXPECT_EQ(directories_opened(tree.path(), {"--depth", "3", "no_such_name"}), 1 + 20 + 20 * 20);
}

}  // namespace
}  // namespace kavtest
