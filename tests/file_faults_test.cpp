// Faults of the list file and the selection file, each made so that it
// holds for root too: permission bits alone stop nothing there.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "child_process.h"
#include "list_file.h"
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

// A directory cannot be opened for writing, and a symbolic link is never
// followed; only a pick notices, since only a pick writes.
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

// In a directory that others can write to, a link of that name must not
// let a run empty or overwrite the file it points to.
TEST_P(SelectionThatCannotBeWritten, IsASymbolicLink) {
  TempDir work;
  TempDir elsewhere;
  const std::string precious = elsewhere / "precious";
  write_file(precious, "keep these bytes");
  ASSERT_EQ(::symlink(precious.c_str(), (work / "kav_dir_selected.txt").c_str()), 0);
  check_broken(GetParam(), work);
  EXPECT_EQ(read_file(precious), "keep these bytes");
  char target[4096] = {};
  ASSERT_GT(::readlink((work / "kav_dir_selected.txt").c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), precious);
}

// A named pipe is no file to write: the picker neither waits for a reader
// nor writes to one, and the pipe stays as it was.
TEST_P(SelectionThatCannotBeWritten, IsANamedPipeNobodyReads) {
  TempDir work;
  ASSERT_EQ(::mkfifo((work / "kav_dir_selected.txt").c_str(), 0600), 0);
  check_broken(GetParam(), work);
  struct stat info {};
  ASSERT_EQ(::stat((work / "kav_dir_selected.txt").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_P(SelectionThatCannotBeWritten, IsANamedPipeSomeoneReads) {
  TempDir work;
  ASSERT_EQ(::mkfifo((work / "kav_dir_selected.txt").c_str(), 0600), 0);
  const int reader = ::open((work / "kav_dir_selected.txt").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  check_broken(GetParam(), work);
  char got[64];
  EXPECT_LE(::read(reader, got, sizeof got), 0) << "nothing reached the pipe";
  ::close(reader);
}

TEST_P(SelectionThatCannotBeWritten, IsADanglingSymbolicLink) {
  TempDir work;
  TempDir elsewhere;
  ASSERT_EQ(::symlink((elsewhere / "made").c_str(), (work / "kav_dir_selected.txt").c_str()), 0);
  check_broken(GetParam(), work);
  bool made = true;
  read_file(elsewhere / "made", &made);
  EXPECT_FALSE(made) << "nothing is created where the link points";
}

const std::string kShown = "\n" + page({"a", "b"}) + "*";

INSTANTIATE_TEST_SUITE_P(Ends, SelectionThatCannotBeWritten,
                         ::testing::Values(BrokenSelection{"pick", "1\n", kShown + kNotWritten, 1},
                                           BrokenSelection{"quit", "q\n", kShown, 1},
                                           BrokenSelection{"list_runs_out", "\n", kShown, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A limit on the size of files (RLIMIT_FSIZE) makes the selection's write
// fail, as a full disk does: at once, or partway through a long entry. The
// run ends as after any failed write, and the file is left empty, never
// holding part of the entry.
struct Limited {
  const char* name;
  long long file_size;
  std::size_t entry_size;
  int status;
};

void PrintTo(const Limited& row, std::ostream* out) { *out << row.name; }

class FileSizeLimit : public ::testing::TestWithParam<Limited> {};

TEST_P(FileSizeLimit, LeavesTheSelectionWholeOrEmpty) {
  const Limited& row = GetParam();
  TempDir work;
  const std::string entry(row.entry_size, 'e');
  write_file(work / "kav_dirs_found.txt", "a\n" + entry + "\n");
  write_file(work / "kav_dir_selected.txt", "\"stale/choice\"");
  ChildSetup setup;
  setup.dir = work.path();
  setup.input = "1\n";
  setup.file_size = row.file_size;
  const ChildRun run = run_picker(setup);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, row.status);
  EXPECT_EQ(run.err, "");
  const std::string shown = "\n" + page({"a", entry}) + "*";
  bool found = false;
  const std::string selection = read_file(work / "kav_dir_selected.txt", &found);
  EXPECT_TRUE(found);
  if (row.status == 0) {
    EXPECT_EQ(run.out, shown);
    EXPECT_EQ(selection, "\"" + entry + "\"");
  } else {
    EXPECT_EQ(run.out, shown + kNotWritten);
    EXPECT_EQ(selection, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, FileSizeLimit,
                         ::testing::Values(Limited{"zero", 0, 10, 1},
                                           Limited{"partway_through_the_entry", 1024, 2000, 1},
                                           Limited{"one_byte_short_of_the_last_quote", 1024, 1023, 1},
                                           Limited{"just_enough", 1024, 1022, 0}),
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

// A list file that is a named pipe is read once a companion opens it for
// writing; one that nobody opens ends the run as a list that cannot be
// opened, after a while, never hanging.
TEST(ListFile, ANamedPipeNobodyWritesCountsAsMissing) {
  TempDir work;
  ASSERT_EQ(::mkfifo((work / "kav_dirs_found.txt").c_str(), 0600), 0);
  ChildSetup setup;
  setup.dir = work.path();
  setup.input = "0\n";
  setup.timeout_seconds = static_cast<int>(kav::kListWriterWait.count()) + 20;
  const ChildRun run = run_picker(setup);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "\n" + kMissingList);
  EXPECT_EQ(read_file(work / "kav_dir_selected.txt"), "");
}

TEST(ListFile, ANamedPipeIsReadOnceItsWriterComes) {
  struct Case {
    const char* name;
    const char* list;  // what the writer writes before it closes the pipe
    std::string out;
    int status;
    std::string selection;
  };
  const Case cases[] = {
      {"filled", "a\nb\n", "\n" + page({"a", "b"}) + "*", 0, "\"b\""},
      {"closed_empty", "", "\n", 1, ""},
  };
  for (const Case& c : cases) {
    TempDir work;
    const std::string list = work / "kav_dirs_found.txt";
    ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      // Late, as a companion may be that starts the picker first.
      ::usleep(300 * 1000);
      const int fd = ::open(list.c_str(), O_WRONLY);
      const std::string bytes = c.list;
      const bool wrote =
          fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
      ::_exit(wrote ? 0 : 1);
    }
    ChildSetup setup;
    setup.dir = work.path();
    setup.input = "1\n";
    const ChildRun run = run_picker(setup);
    int status = -1;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_EQ(status, 0) << c.name;
    EXPECT_EQ(run.out, c.out) << c.name;
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(read_file(work / "kav_dir_selected.txt"), c.selection) << c.name;
  }
}

}  // namespace
}  // namespace kavtest
