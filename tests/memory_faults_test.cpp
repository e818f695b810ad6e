// Exhausted memory: under a limit on the address space, an entry or a reply
// larger than the limit must end the run with "out of memory", never an
// abort or a crash, and never a shortened entry in the selection.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "child_process.h"
#include "picker_text.h"

namespace kavtest {
namespace {

constexpr unsigned long long kLimit = 256ull << 20;
constexpr off_t kHuge = static_cast<off_t>(1) << 30;

// The large input is a sparse file, so it costs no disk.
void make_sparse(const std::string& path, const std::string& tail) {
  write_file(path, "");
  ASSERT_EQ(::truncate(path.c_str(), kHuge), 0);
  FILE* file = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(file, nullptr);
  std::fseek(file, 0, SEEK_END);
  std::fwrite(tail.data(), 1, tail.size(), file);
  std::fclose(file);
}

TEST(OutOfMemory, WhileAnEntryGrows) {
  if (kUnderSanitizer) GTEST_SKIP() << "the sanitizers' own memory does not fit the limit";
  TempDir work;
  make_sparse(work / "kav_dirs_found.txt", "x\nsmall\n");
  ChildSetup setup;
  setup.dir = work.path();
  setup.input = "0\n";
  setup.address_space = kLimit;
  const ChildRun run = run_picker(setup);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.err, "out of memory\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "\n");
  EXPECT_EQ(read_file(work / "kav_dir_selected.txt"), "");
}

TEST(OutOfMemory, WhileAReplyGrows) {
  if (kUnderSanitizer) GTEST_SKIP() << "the sanitizers' own memory does not fit the limit";
  TempDir work;
  write_file(work / "kav_dirs_found.txt", "a\n");
  TempDir input;
  make_sparse(input / "replies", "\n0\n");
  ChildSetup setup;
  setup.dir = work.path();
  setup.input_path = input / "replies";
  setup.address_space = kLimit;
  const ChildRun run = run_picker(setup);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.err, "out of memory\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "\n" + page({"a"}) + "*");
  EXPECT_EQ(read_file(work / "kav_dir_selected.txt"), "");
}

TEST(OutOfMemory, AnEntryThatFitsIsKeptWhole) {
  if (kUnderSanitizer) GTEST_SKIP() << "the sanitizers' own memory does not fit the limit";
  // 96 MiB under a 256 MiB limit: growth must not need more than fits.
  TempDir work;
  const std::string big(96u << 20, 'x');
  write_file(work / "kav_dirs_found.txt", big + "\n");
  ChildSetup setup;
  setup.dir = work.path();
  setup.input = "0\n";
  setup.address_space = kLimit;
  const ChildRun run = run_picker(setup);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  const std::string selection = read_file(work / "kav_dir_selected.txt");
  EXPECT_EQ(selection.size(), big.size() + 2);
  EXPECT_TRUE(selection == "\"" + big + "\"");
}

}  // namespace
}  // namespace kavtest
