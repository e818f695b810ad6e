// A $TMPDIR that cannot hold kav_choose's private directory: missing, not
// a directory, read-only, full, or without room for the selection. One
// message names it and the reason, the status is 1, and no picker starts.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "child_process.h"
#include "choose_support.h"

namespace kavtest {
namespace {

namespace fs = std::filesystem;

// A $TMPDIR that cannot hold the private directory: one message naming it
// and the reason, status 1, and no picker at all.
struct BadTmp {
  const char* name;
  std::string reason;
};

TEST(Choose, ATmpdirThatIsMissingOrNoDirectoryIsNamedWithTheReason) {
  TempDir tree;
  make_awkward_tree(tree.path());
  TempDir tmp;
  write_file(tmp / "a_file", "");
  const BadTmp cases[] = {{"missing", "No such file or directory"}, {"a_file", "Not a directory"}};
  for (const BadTmp& bad : cases) {
    ChildSetup setup = choose_setup(tree, tmp, {"mixedcase"});
    const std::string where = tmp / bad.name;
    setup.environment.push_back("TMPDIR=" + where);
    setup.input = "0\n";
    const ChildRun run = run_picker(setup);
    EXPECT_EQ(run.err, "kav: cannot make a temporary directory in " + where + ": " + bad.reason + "\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.fd3, "") << "no picker";
    EXPECT_EQ(run.out, "");
  }
}

TEST(Choose, AReadOnlyOrFullTmpdirIsNamedWithTheReason) {
  TempDir tree;
  make_awkward_tree(tree.path());
  TempDir tmp;
  struct Case {
    const char* options;
    bool read_only;
    std::string reason;
  };
  const Case cases[] = {{"size=64k", true, "Read-only file system"},
                        {"size=64k,nr_inodes=1", false, "No space left on device"}};
  for (const Case& bad : cases) {
    Mounted small(tmp.path(), bad.options);
    if (!small.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    if (bad.read_only) small.make_read_only();
    ChildSetup setup = choose_setup(tree, tmp, {"mixedcase"});
    setup.input = "0\n";
    const ChildRun run = run_picker(setup);
    EXPECT_EQ(run.err, "kav: cannot make a temporary directory in " + tmp.path() + ": " + bad.reason + "\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.fd3, "") << "no picker";
  }
}

// Full to the last byte but with inodes to spare, the directory and its pipe
// could still be made, and only the pick would fail: the want of room is
// named before any picker starts, and nothing is left behind.
TEST(Choose, ATmpdirWithNoRoomForTheSelectionIsNamedBeforeThePicker) {
  TempDir tree;
  make_awkward_tree(tree.path());
  TempDir tmp;
  Mounted small(tmp.path(), "size=8k");
  if (!small.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  write_file(tmp / "filler", "");
  {
    std::FILE* filler = std::fopen((tmp / "filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    const std::string block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
    }
    std::fclose(filler);
  }
  ChildSetup setup = choose_setup(tree, tmp, {"mixedcase"});
  setup.input = "0\n";
  const ChildRun run = run_picker(setup);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.fd3, "") << "no picker";
  EXPECT_EQ(run.err,
            "kav: cannot make a temporary directory in " + tmp.path() + ": No space left on device\n");
  fs::remove(tmp / "filler");
  EXPECT_TRUE(empty_directory(tmp.path()));
}

}  // namespace
}  // namespace kavtest
