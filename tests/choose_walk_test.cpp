// kav_choose's walk on real trees where it is hard pressed: reads that
// hang, and memory that runs out.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "picker_text.h"

namespace kavtest {
namespace {

namespace fs = std::filesystem;

// A tree of `a` * `b` * `c` directories dA/eB/fCC (C of two digits), and
// their number with the levels above.
std::size_t make_grid(const std::string& top, int a, int b, int c) {
  for (int i = 0; i < a; ++i) {
    for (int j = 0; j < b; ++j) {
      for (int k = 0; k < c; ++k) {
        fs::create_directories(top + "/d" + std::to_string(i) + "/e" + std::to_string(j) + "/f" +
                               std::to_string(k / 10) + std::to_string(k % 10));
      }
    }
  }
  return static_cast<std::size_t>(a + a * b + a * b * c);
}

// Completion answers at its time though every read of a directory hangs
// (each made to wait half a minute by the preloaded module): what it has
// found by then, here nothing, and it ends without waiting for the reads.
TEST(Walk, CompletionAnswersInTimeThoughEveryReadHangs) {
  if (kUnderSanitizer) GTEST_SKIP() << "the sanitizer's runtime must come first among preloaded objects";
  TempDir tree;
  make_grid(tree.path(), 3, 3, 3);
  ChildSetup setup;
  setup.command = {KAV_CHOOSE_PATH, "--complete", "10", "d"};
  setup.dir = tree.path();
  setup.environment = {"LD_PRELOAD=" KAV_SLOW_WALK_PATH, "KAV_TEST_READ_DELAY_MS=30000"};
  setup.timeout_seconds = 20;
  const ChildRun run = run_picker(setup);
  EXPECT_FALSE(run.timed_out) << "completion waited for a read that hangs";
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

// Under any limit on its address space, a search on a tree of 20,000
// directories ends with its candidates, or with "out of memory" and 1:
// never by a signal, and never leaving its private directory behind.
TEST(Walk, ALimitOnMemoryEndsInTheListOrInOutOfMemory) {
  if (kUnderSanitizer) GTEST_SKIP() << "a sanitizer needs more address space than these leave";
  TempDir tree;
  ASSERT_EQ(make_grid(tree.path(), 20, 20, 49), 20020u);
  std::vector<std::string> expected;
  for (int i = 0; i < 20; ++i) {
    for (int j = 0; j < 20; ++j)
      expected.push_back("d" + std::to_string(i) + "/e" + std::to_string(j) + "/f03");
  }
  std::sort(expected.begin(), expected.end());
  TempDir tools;
  const std::string copy = tools / "copy";
  // The stand-in's cat is a process of its own, which the kill that ends
  // the picker after running out of memory does not reach: what it says
  // then, finding the private directory gone, is not kav_choose's.
  write_file(tools / "picker", "#!/bin/sh\ncat kav_dirs_found.txt > '" + copy + "' 2>/dev/null\nexit 1\n");
  ASSERT_EQ(::chmod((tools / "picker").c_str(), 0755), 0);
  int listed = 0;
  int out_of_memory = 0;
  for (const unsigned long long kib : {10000ull, 12000ull, 16000ull, 30000ull, 100000ull, 400000ull}) {
    TempDir tmp;
    ::unlink(copy.c_str());
    ChildSetup setup;
    setup.command = {"/bin/bash", "-c", "ulimit -v " + std::to_string(kib) + " && exec \"$0\" \"$@\"",
                     KAV_CHOOSE_PATH, "f03"};
    setup.dir = tree.path();
    setup.environment = {"TMPDIR=" + tmp.path(), "KAV_PICKER=" + tools / "picker"};
    const ChildRun run = run_picker(setup);
    EXPECT_EQ(run.signal, 0) << kib;
    EXPECT_EQ(run.status, 1) << kib;
    if (run.err.empty()) {
      ++listed;
      EXPECT_TRUE(read_file(copy) == list_of(expected)) << kib << ": not the whole list, in order";
    } else {
      ++out_of_memory;
      EXPECT_EQ(run.err, "kav: out of memory\n") << kib;
    }
    EXPECT_TRUE(fs::is_empty(tmp.path())) << kib << ": the private directory was left behind";
  }
  EXPECT_GT(listed, 0);
  EXPECT_GT(out_of_memory, 0) << "no limit was low enough to matter";
}

}  // namespace
}  // namespace kavtest
