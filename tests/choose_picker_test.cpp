// kav_choose and its picker, on real trees: what the picker is given, with
// what limits it starts, how it is found, and what kav_choose does when the
// picker cannot be run, misbehaves or is slow to open its list.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "choose_support.h"
#include "picker_text.h"
#include "posix_session.h"

namespace kavtest {
namespace {

namespace fs = std::filesystem;

// The list the picker is given: every candidate on a line of its own, in
// order, and the end of the list once the walk is over. The picker here is
// a script that keeps a copy of it.
TEST(Choose, ThePickerGetsEveryCandidateInOrderAndTheEnd) {
  TempDir tree;
  for (int i = 0; i < 30; ++i)
    fs::create_directories(tree / ("d" + std::to_string(i % 3) + "/x" + std::to_string(i)));
  TempDir tools;
  const std::string copy = tools / "copy";
  write_file(tools / "picker", "#!/bin/sh\ncat kav_dirs_found.txt > '" + copy + "'\nexit 1\n");
  ASSERT_EQ(::chmod((tools / "picker").c_str(), 0755), 0);
  TempDir tmp;
  ChildSetup setup = choose_setup(tree, tmp, {"x"});
  setup.environment.push_back("KAV_PICKER=" + tools / "picker");
  const ChildRun run = run_picker(setup);
  EXPECT_EQ(run.status, 1);
  std::vector<std::string> expected;
  for (int d = 0; d < 3; ++d) {
    std::vector<std::string> names;
    for (int i = d; i < 30; i += 3) names.push_back("d" + std::to_string(d) + "/x" + std::to_string(i));
    std::sort(names.begin(), names.end());
    expected.insert(expected.end(), names.begin(), names.end());
  }
  EXPECT_EQ(read_file(copy), list_of(expected));
  EXPECT_TRUE(empty_directory(tmp.path()));
}

struct OddPicker {
  const char* name;
  std::string script;
  std::string err;
};

void PrintTo(const OddPicker& row, std::ostream* out) { *out << row.name; }

class PickerThatMisbehaves : public ::testing::TestWithParam<OddPicker> {};

// `kav_choose mixedcase` on the awkward tree `tree`, with the shell script
// `script` in `tools` as its picker.
ChildSetup with_picker_script(const TempDir& tree, const TempDir& tools, const TempDir& tmp,
                              const std::string& script) {
  make_awkward_tree(tree.path());
  write_file(tools / "picker", "#!/bin/sh\n" + script);
  fs::permissions(tools / "picker", fs::perms(0755));
  ChildSetup setup = choose_setup(tree, tmp, {"mixedcase"});
  setup.environment.push_back("KAV_PICKER=" + tools / "picker");
  return setup;
}

// Whatever the picker does, kav_choose ends (it never waits on a list that
// nobody reads), says what went wrong and removes its directory.
TEST_P(PickerThatMisbehaves, IsReportedAndCleanedUp) {
  TempDir tree;
  TempDir tools;
  TempDir tmp;
  ChildSetup setup = with_picker_script(tree, tools, tmp, GetParam().script);
  setup.timeout_seconds = 20;
  const ChildRun run = run_picker(setup);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.err, GetParam().err);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(empty_directory(tmp.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, PickerThatMisbehaves,
    ::testing::Values(
        OddPicker{"ends_before_opening_the_list", "exit 3\n", "kav: kav_picker failed with status 3\n"},
        OddPicker{"leaves_no_selection", "exec 0<kav_dirs_found.txt\nexit 0\n",
                  "kav: kav_picker left no selection\n"},
        OddPicker{"leaves_a_broken_selection", "printf '\"half' > kav_dir_selected.txt\nexit 0\n",
                  "kav: kav_picker left no selection\n"},
        OddPicker{"dies_of_a_signal", "kill -KILL $$\n", "kav: kav_picker failed with status 137\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// kav_choose raises its own limit of open descriptors for the walk; the
// picker starts with the one the user gave.
TEST(Choose, ThePickerStartsWithTheUsersDescriptorLimit) {
  TempDir tree;
  TempDir tools;
  TempDir tmp;
  ChildSetup setup = with_picker_script(tree, tools, tmp, "ulimit -Sn > '" + tools / "limit" + "'\nexit 1\n");
  setup.open_files = 64;
  const ChildRun run = run_picker(setup);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(read_file(tools / "limit"), "64\n");
}

// A $KAV_PICKER that names no program it can run is named in the message,
// with the reason; no picker is 127, and one candidate needs none.
TEST(Choose, APickerThatCannotBeFoundIs127AndOneCandidateNeedsNone) {
  TempDir tree;
  make_awkward_tree(tree.path());
  write_file(tree / "not_a_program", "#!/bin/sh\n");
  TempDir tmp;
  struct Wrong {
    std::string value;
    std::string reason;
  };
  const Wrong wrongs[] = {{tree / "no_such_picker", "No such file or directory"},
                          {tree / "deep", "Is a directory"},
                          {tree / "not_a_program", "Permission denied"},
                          {"mixedcase_file", "Permission denied"}};
  for (const Wrong& wrong : wrongs) {
    ChildSetup setup = choose_setup(tree, tmp, {"mixedcase"});
    setup.environment.push_back("KAV_PICKER=" + wrong.value);
    ChildRun run = run_picker(setup);
    EXPECT_EQ(run.status, 127) << wrong.value;
    EXPECT_EQ(run.err, "kav: cannot run KAV_PICKER='" + wrong.value + "': " + wrong.reason + "\n");
    EXPECT_EQ(run.fd3, "");
    setup.command = {KAV_CHOOSE_PATH, "er"};
    run = run_picker(setup);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "deep/er");
  }
  // With none set and none to be found, the message says where to put one.
  ChildSetup setup = choose_setup(tree, tmp, {"mixedcase"});
  setup.command = {tree / "kav_choose_alone", "mixedcase"};
  fs::copy_file(KAV_CHOOSE_PATH, tree / "kav_choose_alone");
  setup.environment.insert(setup.environment.end(), {"KAV_PICKER", "PATH=/usr/bin:/bin"});
  const ChildRun run = run_picker(setup);
  EXPECT_EQ(run.status, 127);
  EXPECT_EQ(
      run.err,
      "kav: cannot find kav_picker: put it beside kav_choose or on PATH, or set KAV_PICKER to its path\n");
}

// $KAV_PICKER (relative to where kav_choose starts), else beside
// kav_choose, else on PATH.
TEST(Choose, FindsThePickerBesideItselfThenOnPath) {
  TempDir tree;
  make_awkward_tree(tree.path());
  TempDir tmp;
  TempDir beside;
  TempDir on_path;
  fs::copy_file(KAV_CHOOSE_PATH, beside / "kav_choose");
  fs::copy_file(KAV_PICKER_PATH, beside / "kav_picker");
  fs::copy_file(KAV_PICKER_PATH, on_path / "kav_picker");
  fs::copy_file(KAV_PICKER_PATH, tree / "relative_picker");
  struct Place {
    std::vector<std::string> environment;
    std::string command;
  };
  const Place places[] = {
      {{"KAV_PICKER", "PATH=/usr/bin:/bin"}, beside / "kav_choose"},
      {{"KAV_PICKER", "PATH=/usr/bin:" + on_path.path()}, KAV_CHOOSE_PATH},
      {{"KAV_PICKER=relative_picker", "PATH=/usr/bin:/bin"}, KAV_CHOOSE_PATH},
  };
  for (const Place& where : places) {
    ChildSetup setup = choose_setup(tree, tmp, {"mixedcase"});
    setup.command = {where.command, "mixedcase"};
    setup.environment.insert(setup.environment.end(), where.environment.begin(), where.environment.end());
    setup.input = "1\n";
    const ChildRun run = run_picker(setup);
    EXPECT_EQ(run.status, 0) << where.command << ": " << run.err;
    EXPECT_EQ(run.out, "deep/er/MIXEDcase");
  }
  fs::remove(beside / "kav_picker");
  ChildSetup setup = choose_setup(tree, tmp, {"mixedcase"});
  setup.command = {beside / "kav_choose", "mixedcase"};
  setup.environment.insert(setup.environment.end(), {"KAV_PICKER", "PATH=/usr/bin:/bin"});
  EXPECT_EQ(run_picker(setup).status, 127);
}

// A picker that is slow to open its list is not looked at every 200
// microseconds for as long as it takes: counted by strace, the tries to
// open the list while the picker sleeps.
TEST(Choose, APickerSlowToOpenItsListIsNotPolledHard) {
  if (strace_program() == nullptr) GTEST_SKIP() << "this machine lacks strace";
  TempDir tree;
  make_awkward_tree(tree.path());
  TempDir tools;
  constexpr int kSleepSeconds = 1;
  write_file(tools / "picker", "#!/bin/sh\nsleep " + std::to_string(kSleepSeconds) + "\nexit 1\n");
  ASSERT_EQ(::chmod((tools / "picker").c_str(), 0755), 0);
  TempDir tmp;
  TempDir traced;
  ChildSetup setup = choose_setup(tree, tmp, {"mixedcase"});
  setup.command = {strace_program(), "-f",       "-qq", "-e", "trace=openat", "-o", traced / "calls",
                   KAV_CHOOSE_PATH,  "mixedcase"};
  setup.environment.push_back("KAV_PICKER=" + tools / "picker");
  setup.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
  const ChildRun run = run_picker(setup);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(empty_directory(tmp.path()));
  const std::string calls = read_file(traced / "calls");
  const long tries = count_of(calls, "ENXIO");
  // Doubling from the first pause to the last, then at the last pause.
  long doublings = 0;
  for (auto pause = kav::kFirstOpenLook; pause < kav::kLastOpenLook; pause *= 2) ++doublings;
  const long most = doublings + kSleepSeconds * 1000000L / kav::kLastOpenLook.count();
  EXPECT_GT(tries, 0) << "the picker was waited for";
  EXPECT_LE(tries, 2 * most);
  // Where a thread can be had, one try, then an open that waits and tells.
  EXPECT_EQ(tries, 1) << "the list was looked at again and again";
}

}  // namespace
}  // namespace kavtest
