// kav_choose, with its picker, under the conditions it may be started in:
// standard descriptors closed, a limit on the size of files, and a $TMPDIR
// that may be entered and written but not listed. Each run must end as
// the user means it to, and leave nothing in $TMPDIR.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "child_process.h"
#include "choose_support.h"
#include "picker_handoff.h"
#include "picker_text.h"

namespace kavtest {
namespace {

namespace fs = std::filesystem;

// Three candidates for "target"; the reply "1" picks "target_two".
void make_tree(const TempDir& tree) {
  for (const char* path : {"target_one", "target_two", "sub/target_sub"}) fs::create_directories(tree / path);
}

const std::string kPicked = "target_two";

// The bytes the selection file holds after that pick.
std::string picked_selection() {
  std::string bytes;
  kav::write_selection(kPicked, [&bytes](const char* at, std::size_t count) {
    bytes.append(at, count);
    return true;
  });
  return bytes;
}

// A descriptor closed at the start is filled with /dev/null, so that
// nothing the run opens later lands on it: the pick still reaches the
// caller where it can, and the picker's pages go to the dialogue or
// nowhere, never into a file of the run's.
struct Closed {
  const char* name;
  bool stdin_closed;
  bool stdout_closed;
  bool stderr_closed;
  bool fd3_open;
  const char* replies;
  int status;
  std::string out;
};

void PrintTo(const Closed& row, std::ostream* out) { *out << row.name; }

class ClosedAtTheStart : public ::testing::TestWithParam<Closed> {};

TEST_P(ClosedAtTheStart, IsFilledWithNothing) {
  const Closed& row = GetParam();
  TempDir tree;
  make_tree(tree);
  TempDir tmp;
  ChildSetup setup = choose_setup(tree, tmp, {"target"});
  setup.close_stdin = row.stdin_closed;
  setup.close_stdout = row.stdout_closed;
  setup.close_stderr = row.stderr_closed;
  setup.fd3_pipe = row.fd3_open;
  setup.input = row.replies;
  const ChildRun run = run_picker(setup);
  EXPECT_EQ(run.status, row.status) << run.err;
  EXPECT_EQ(run.out, row.out);
  if (!row.stderr_closed && !row.fd3_open) {
    EXPECT_EQ(run.err.find("\n\t0: target_one\n"), 0u) << run.err;
  }
  EXPECT_TRUE(empty_directory(tmp.path()));
  EXPECT_EQ(std::distance(fs::directory_iterator(tree.path()), fs::directory_iterator()), 3)
      << "nothing written into the tree";
}

INSTANTIATE_TEST_SUITE_P(Rows, ClosedAtTheStart,
                         ::testing::Values(
                             // No replies: every page turns, and the list runs out.
                             Closed{"standard_input", true, false, false, true, "", 1, ""},
                             // The path goes nowhere, but the run ends as after a pick.
                             Closed{"standard_output", false, true, false, true, "1\n", 0, ""},
                             Closed{"standard_error_with_three", false, false, true, true, "1\n", 0, kPicked},
                             // The dialogue is standard error, and goes nowhere.
                             Closed{"standard_error_and_three", false, false, true, false, "1\n", 0, kPicked},
                             // The dialogue is standard error.
                             Closed{"three", false, false, false, false, "1\n", 0, kPicked}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the picker's pages go, as a picker that writes down what its
// standard output is sees it: to the dialogue, or to /dev/null when that
// was closed, never into a directory or a file that the run opened.
TEST(Choose, ThePickersPagesGoToTheDialogueOrNowhere) {
  struct Case {
    const char* name;
    bool stderr_closed;
    const char* output;  // how its standard output begins
  };
  const Case cases[] = {{"standard_error_and_three_closed", true, "/dev/null"},
                        {"three_closed", false, "pipe:"}};
  for (const Case& c : cases) {
    TempDir tree;
    make_tree(tree);
    TempDir tmp;
    TempDir tools;
    write_file(tools / "picker",
               "#!/bin/sh\nexec 9>&1\nreadlink /proc/self/fd/9 > '" + tools / "output" + "'\nexit 1\n");
    ASSERT_EQ(::chmod((tools / "picker").c_str(), 0755), 0);
    ChildSetup setup = choose_setup(tree, tmp, {"-d", "1", "target"});
    setup.environment.push_back("KAV_PICKER=" + tools / "picker");
    setup.fd3_pipe = false;
    setup.close_stderr = c.stderr_closed;
    const ChildRun run = run_picker(setup);
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(read_file(tools / "output").rfind(c.output, 0), 0u)
        << c.name << ": " << read_file(tools / "output");
    EXPECT_TRUE(empty_directory(tmp.path())) << c.name;
  }
}

// Under a limit on the size of files, a selection that fits is written and
// one that does not is "Could not write", with status 1: the run is never
// ended by SIGXFSZ, though a check of its own writes more than a selection.
TEST(Choose, UnderAFileSizeLimitASelectionThatFitsWorks) {
  if (kUnderThreadSanitizer) GTEST_SKIP() << "ThreadSanitizer writes a file of its own as a program starts";
  const long long fits = static_cast<long long>(picked_selection().size());
  struct Case {
    long long limit;
    int status;
    std::string out;
    std::string dialogue_end;
  };
  const Case cases[] = {
      {0, 1, "", "*" + kNotWritten},
      {fits - 1, 1, "", "*" + kNotWritten},
      {fits, 0, kPicked, "*"},
      {4096, 0, kPicked, "*"},
  };
  for (const Case& c : cases) {
    TempDir tree;
    make_tree(tree);
    TempDir tmp;
    ChildSetup setup = choose_setup(tree, tmp, {"target"});
    setup.file_size = c.limit;
    setup.input = "1\n";
    const ChildRun run = run_picker(setup);
    EXPECT_EQ(run.signal, 0) << c.limit;
    EXPECT_EQ(run.status, c.status) << c.limit << ": " << run.err;
    EXPECT_EQ(run.out, c.out) << c.limit;
    EXPECT_EQ(run.err, "") << c.limit;
    const std::size_t end = run.fd3.size() - std::min(run.fd3.size(), c.dialogue_end.size());
    EXPECT_EQ(run.fd3.substr(end), c.dialogue_end) << c.limit;
    EXPECT_TRUE(empty_directory(tmp.path())) << c.limit;
  }
}

// A $TMPDIR that may be entered and written but not listed serves: the
// private directory is made and removed in it, and the sweep of what
// killed runs left passes over it, since it cannot list it. Root may list
// everything, so the run is the user "nobody"'s.
TEST(Choose, ATmpdirThatMayNotBeListedServes) {
  for (const mode_t mode : {01733, 0333}) {
    TempDir tree;
    make_tree(tree);
    TempDir programs;
    TempDir holder;
    open_to_everyone(holder.path());
    const std::string tmpdir = holder / "tmp";
    ASSERT_EQ(::mkdir(tmpdir.c_str(), 0700), 0);
    // What a killed run of nobody's left: a sweep that could list it would
    // take it.
    const std::string left = tmpdir + "/.kav.AAAAAA";
    ASSERT_EQ(::mkdir(left.c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo((left + "/" + kav::kListName).c_str(), 0600), 0);
    for (const std::string& path : {left + "/" + kav::kListName, left})
      ASSERT_EQ(::chown(path.c_str(), nobody_uid(), static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(tmpdir.c_str(), mode), 0);
    TempDir unused;
    ChildSetup setup = choose_setup(tree, unused, {"target"});
    run_as_nobody(setup, programs, tree.path());
    setup.environment.push_back("TMPDIR=" + tmpdir);
    setup.input = "1\n";
    const ChildRun run = run_picker(setup);
    EXPECT_EQ(run.status, 0) << std::oct << mode << ": " << run.err;
    EXPECT_EQ(run.out, kPicked) << std::oct << mode;
    EXPECT_EQ(run.err, "") << std::oct << mode;
    EXPECT_EQ(private_dirs(tmpdir), std::set<std::string>{".kav.AAAAAA"}) << std::oct << mode;
    ASSERT_EQ(::chmod(tmpdir.c_str(), 0700), 0);
  }
}

}  // namespace
}  // namespace kavtest
