// Faults of the console: standard output that goes nowhere, and standard
// descriptors that are closed when the picker starts.

#include <gtest/gtest.h>

#include <string>

#include "child_process.h"
#include "picker_text.h"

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
