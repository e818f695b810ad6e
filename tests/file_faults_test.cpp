// Faults of the file system and of memory, each made so that it holds for
// root too: permission bits alone stop nothing there.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "child_process.h"
#include "picker_text.h"

namespace kavtest {
namespace {

ChildRun run_in(const TempDir& work, const std::string& replies, int umask = -1) {
  ChildSetup setup;
  setup.dir = work.path();
  setup.input = replies;
  setup.umask = umask;
  return run_picker(setup);
}

mode_t mode_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(SelectionFile, IsCreatedWith0664UnderUmaskZero) {
  TempDir work;
  write_file(work / "kav_dirs_found.txt", "a\n");
  EXPECT_EQ(run_in(work, "0\n", 0).status, 0);
  EXPECT_EQ(mode_of(work / "kav_dir_selected.txt"), 0664u);
}

TEST(SelectionFile, CreationObeysTheUmask) {
  TempDir work;
  EXPECT_EQ(run_in(work, "", 027).status, 1);  // no list file: still created
  EXPECT_EQ(mode_of(work / "kav_dir_selected.txt"), 0640u);
}

TEST(SelectionFile, AnExistingFileKeepsItsMode) {
  TempDir work;
  write_file(work / "kav_dirs_found.txt", "a\n");
  write_file(work / "kav_dir_selected.txt", "\"old\"");
  ASSERT_EQ(::chmod((work / "kav_dir_selected.txt").c_str(), 0600), 0);
  EXPECT_EQ(run_in(work, "0\n", 0).status, 0);
  EXPECT_EQ(mode_of(work / "kav_dir_selected.txt"), 0600u);
  EXPECT_EQ(read_file(work / "kav_dir_selected.txt"), "\"a\"");
}

struct BrokenSelection {
  const char* name;
  const char* replies;
  std::string console;
  int status;
};

// Rows print as their names in test listings.
void PrintTo(const BrokenSelection& row, std::ostream* out) { *out << row.name; }

class SelectionThatCannotBeWritten : public ::testing::TestWithParam<BrokenSelection> {};

// A directory cannot be opened for writing, and /dev/full takes the open but
// refuses the bytes; only a pick notices, since only a pick writes.
void check_broken(const BrokenSelection& row, const TempDir& work) {
  write_file(work / "kav_dirs_found.txt", "a\nb\n");
  const ChildRun run = run_in(work, row.replies);
  EXPECT_EQ(run.out, row.console);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, row.status);
  EXPECT_EQ(read_file(work / "kav_dirs_found.txt"), "a\nb\n");
}

TEST_P(SelectionThatCannotBeWritten, IsADirectory) {
  TempDir work;
  ASSERT_EQ(::mkdir((work / "kav_dir_selected.txt").c_str(), 0755), 0);
  check_broken(GetParam(), work);
  struct stat info {};
  ASSERT_EQ(::stat((work / "kav_dir_selected.txt").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_P(SelectionThatCannotBeWritten, IsALinkToAFullDisk) {
  TempDir work;
  ASSERT_EQ(::symlink("/dev/full", (work / "kav_dir_selected.txt").c_str()), 0);
  check_broken(GetParam(), work);
}

const std::string kShown = "\n" + page({"a", "b"}) + "*";

INSTANTIATE_TEST_SUITE_P(Ends, SelectionThatCannotBeWritten,
                         ::testing::Values(BrokenSelection{"pick", "1\n", kShown + kNotWritten, 1},
                                           BrokenSelection{"quit", "q\n", kShown, 1},
                                           BrokenSelection{"list_runs_out", "\n", kShown, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ListFile, ThatIsADirectoryEndsTheRunWithoutAPage) {
  TempDir work;
  ASSERT_EQ(::mkdir((work / "kav_dirs_found.txt").c_str(), 0755), 0);
  const ChildRun run = run_in(work, "0\n");
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "\n");  // opened, but reading it fails like an empty list
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(read_file(work / "kav_dir_selected.txt"), "");
}

// Under a limit on the address space, an entry or a reply larger than the
// limit must end the run with "out of memory", never an abort or a crash,
// and never a shortened entry in the selection. The large input is a sparse
// file, so it costs no disk.
#ifdef KAV_SANITIZE
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif

constexpr unsigned long long kLimit = 256ull << 20;
constexpr off_t kHuge = static_cast<off_t>(1) << 30;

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

namespace kavtest {
namespace {

// Output that goes nowhere: the writes fail, but the run goes on, ends with
// 0 or 1 like any other and never dies of a signal.
struct Nowhere {
  const char* name;
  bool stdin_closed;
  bool stdout_closed;
  bool reader_gone;
  const char* replies;
  int status;
  const char* selection;
};

void PrintTo(const Nowhere& row, std::ostream* out) { *out << row.name; }

class OutputThatGoesNowhere : public ::testing::TestWithParam<Nowhere> {};

TEST_P(OutputThatGoesNowhere, StillEndsWithTheRightStatusAndSelection) {
  const Nowhere& row = GetParam();
  TempDir work;
  const std::string list = list_of(numbered("d", 0, 24));
  write_file(work / "kav_dirs_found.txt", list);
  ChildSetup setup;
  setup.dir = work.path();
  setup.input = row.replies;
  setup.close_stdin = row.stdin_closed;
  setup.close_stdout = row.stdout_closed;
  setup.stdout_reader_gone = row.reader_gone;
  const ChildRun run = run_picker(setup);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, row.status);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(read_file(work / "kav_dir_selected.txt"), row.selection);
  EXPECT_EQ(read_file(work / "kav_dirs_found.txt"), list);
}

INSTANTIATE_TEST_SUITE_P(
    Console, OutputThatGoesNowhere,
    ::testing::Values(Nowhere{"pipe_reader_gone_pick", false, false, true, "\n\nx\n4\n", 0, "\"d24\""},
                      Nowhere{"pipe_reader_gone_runs_out", false, false, true, "", 1, ""},
                      Nowhere{"stdout_closed_pick", false, true, false, "\n3\n", 0, "\"d13\""},
                      Nowhere{"stdout_closed_quit", false, true, false, "q\n", 1, ""},
                      Nowhere{"stdin_and_stdout_closed", true, true, false, "", 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A closed standard input must not be taken by the list file, or the list
// would be read as replies: here a page of "1" lines would pick one.
TEST(ClosedStandardInput, IsNotFilledByTheListFile) {
  TempDir work;
  std::string list;
  for (int line = 0; line < 20000; ++line) list += "1\n";
  write_file(work / "kav_dirs_found.txt", list);
  ChildSetup setup;
  setup.dir = work.path();
  setup.close_stdin = true;
  const ChildRun run = run_picker(setup);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(read_file(work / "kav_dir_selected.txt"), "");
}

}  // namespace
}  // namespace kavtest
