// kav_choose run as the shell functions run it, on real trees: arguments,
// replies and the environment in; standard output (the chosen path), the
// picker's pages on descriptor 3, standard error and the status out. Every
// run gets a $TMPDIR of its own, which must be empty again afterwards.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "command_line.h"
#include "messages.h"
#include "picker_text.h"
#include "posix_paths.h"
#include "posix_session.h"

namespace kavtest {
namespace {

namespace fs = std::filesystem;

// The awkward names, one a line, that the shell tests read too.
std::vector<std::string> awkward_names() {
  std::vector<std::string> names;
  std::string name;
  for (const char c : read_file(KAV_FIXTURES_DIR "/awkward-names")) {
    if (c != '\n') {
      name += c;
      continue;
    }
    names.push_back(name);
    name.clear();
  }
  return names;
}

// The tree of awkward names, as the shell tests make it too.
void make_awkward_tree(const std::string& tree) {
  for (const std::string& name : awkward_names()) fs::create_directories(tree + "/" + name + "/" + name);
  for (const char* path : {"MixedCase", "deep/er/MIXEDcase", ".hidden/target_h", ".git/objects",
                           "linefeed_ok", "line\nfeed/nested", "zz_\r\t0: safe"}) {
    fs::create_directories(tree + "/" + path);
  }
  fs::create_directory_symlink(".", tree + "/loop");
  fs::create_directory_symlink("MixedCase", tree + "/linked_mixedcase");
  write_file(tree + "/mixedcase_file", "");
}

bool empty_directory(const std::string& path) { return fs::is_empty(path); }

// Where a row's expectations hold. A row is written as on POSIX; on
// Windows its replies and its text lines end in CR LF, its paths join
// their names with a backslash, and the picker's pages come on standard
// error, before kav_choose's messages (Wine gives it no console).
enum class Where { everywhere, posix, windows };

struct Choose {
  const char* name;
  std::vector<std::string> args;
  std::string replies;
  std::string out;       // the chosen path
  std::string dialogue;  // what the picker showed (on descriptor 3 on POSIX)
  std::string err;
  int status;
  Where where = Where::everywhere;
};

void PrintTo(const Choose& row, std::ostream* out) { *out << row.name; }

const std::string kLeftOutOne = "kav: left out 1 directory with a control character in its path\n";

const Choose kRows[] = {
    {"one_candidate_without_a_picker", {"er"}, "", "deep/er", "", "", 0},
    {"several_the_picked_one",
     {"mixedcase"},
     "1\n",
     "deep/er/MIXEDcase",
     "\n" + page({"MixedCase", "deep/er/MIXEDcase"}) + "*",
     "",
     0},
    {"several_given_up",
     {"mixedcase"},
     "q\n",
     "",
     "\n" + page({"MixedCase", "deep/er/MIXEDcase"}) + "*",
     "",
     1},
    {"several_the_list_runs_out",
     {"mixedcase"},
     "",
     "",
     "\n" + page({"MixedCase", "deep/er/MIXEDcase"}) + "*",
     "",
     1},
    {"none",
     {"nothing_here"},
     "",
     "",
     "",
     "kav: no directory below here has 'nothing_here' in its name\n",
     1},
    {"hidden_names_passed_over",
     {"target_h"},
     "",
     "",
     "",
     "kav: no directory below here has 'target_h' in its name\n",
     1},
    {"links_and_files_passed_over",
     {"linked"},
     "",
     "",
     "",
     "kav: no directory below here has 'linked' in its name\n",
     1,
     Where::posix},
    {"star_is_a_star", {"*"}, "1\n", "*/*", "\n" + page({"*", "*/*"}) + "*", "", 0, Where::posix},
    {"star_matches_nothing_else",
     {"a*"},
     "",
     "",
     "",
     "kav: no directory below here has 'a*' in its name\n",
     1,
     Where::posix},
    {"double_dash_before_a_dash", {"--", "-x"}, "0\n", "-x", "\n" + page({"-x", "-x/-x"}) + "*", "", 0},
    {"bytes_that_are_no_utf8",
     {"CAF\xe9"},
     "1\n",
     "caf\xe9/caf\xe9",
     "\n" + page({"caf\xe9", "caf\xe9/caf\xe9"}) + "*",
     "",
     0,
     Where::posix},
    {"blanks_kept",
     {" lead"},
     "0\n",
     " lead and trail ",
     "\n" + page({" lead and trail ", " lead and trail / lead and trail "}) + "*",
     "",
     0,
     Where::posix},
    {"control_characters_left_out_and_counted",
     {"line"},
     "",
     "linefeed_ok",
     "",
     kLeftOutOne,
     0,
     Where::posix},
    {"a_faked_entry_is_left_out",
     {"safe"},
     "",
     "",
     "",
     kLeftOutOne + "kav: no directory below here has 'safe' in its name\n",
     1,
     Where::posix},
    {"several_words", {"deep", "mixed"}, "", "deep/er/MIXEDcase", "", "", 0},
    {"several_words_none",
     {"mixed", "deep"},
     "",
     "",
     "",
     "kav: no directory below here has 'deep' in its name below 'mixed'\n",
     1,
     Where::posix},
    {"unknown_option",
     {"-rf"},
     "",
     "",
     "",
     "kav: unknown option: -rf; to look for a name with it, type: kav -- -rf\n",
     2,
     Where::posix},
    {"a_dashed_word_after_double_dash",
     {"--", "-rf"},
     "",
     "",
     "",
     "kav: no directory below here has '-rf' in its name\n",
     1,
     Where::posix},
    {"help", {"--help"}, "", kav::usage_text(), "", "", 0, Where::posix},
    {"short_help", {"-h", "ignored"}, "", kav::usage_text(), "", "", 0, Where::posix},
    {"version", {"--version"}, "", "kav " KAV_VERSION "\n", "", "", 0},
    {"a_slash_at_the_end_is_taken_off", {"er//"}, "", "deep/er", "", "", 0, Where::posix},
    // The names that completion offers: distinct, shallowest first, no
    // picker and no temporary directory.
    {"complete_offers_distinct_names",
     {"--complete", "100", "mixed"},
     "",
     "MixedCase\nMIXEDcase\n",
     "",
     "",
     0},
    {"complete_offers_each_name_once", {"--complete", "100", "*"}, "", "*\n", "", "", 0, Where::posix},
    {"complete_is_bounded",
     {"--complete", "3", ""},
     "",
     " lead and trail \n$(touch pwned)\n*\n",
     "",
     "",
     0,
     Where::posix},
    {"complete_with_earlier_words",
     {"--complete", "100", "--", "deep", "MIX"},
     "",
     "MIXEDcase\n",
     "",
     "",
     0,
     Where::posix},
    {"complete_leaves_out_control_characters",
     {"--complete", "100", "safe"},
     "",
     "",
     "",
     "",
     0,
     Where::posix},
    {"complete_needs_a_count",
     {"--complete", "many"},
     "",
     "",
     "",
     "kav: --complete takes the number of names to offer\n",
     2,
     Where::posix},
    // Rows for Windows alone, on its tree: names only it has, the code page.
    {"star_matches_nothing",
     {"*"},
     "",
     "",
     "",
     "kav: no directory below here has '*' in its name\n",
     1,
     Where::windows},
    {"in_the_code_page",
     {"CAF"},
     "1\n",
     "caf\xe9/caf\xe9",
     "\n" + page({"caf\xe9", "caf\xe9/caf\xe9"}) + "*",
     "",
     0,
     Where::windows},
    {"awkward_characters_kept",
     {"&"},
     "1\n",
     "x&y/x&y",
     "\n" + page({"x&y", "x&y/x&y"}) + "*",
     "",
     0,
     Where::windows},
    {"outside_the_code_page_left_out",
     {"\xd0\x94"},
     "",
     "",
     "",
     "kav: left out 1 directory whose path code page 1252 cannot hold\n"
     "kav: no directory below here has '?' in its name\n",
     1,
     Where::windows},
};

class ChooseRows : public ::testing::TestWithParam<Choose> {};

ChildSetup choose_setup(const TempDir& tree, const TempDir& tmp, const std::vector<std::string>& args) {
  ChildSetup setup;
  setup.command = {KAV_CHOOSE_PATH};
  setup.command.insert(setup.command.end(), args.begin(), args.end());
  setup.dir = tree.path();
  setup.fd3_pipe = true;
  setup.environment = {"TMPDIR=" + tmp.path(), std::string("KAV_PICKER=") + KAV_PICKER_PATH,
                       "LC_ALL=C.UTF-8"};
  return setup;
}

TEST_P(ChooseRows, Run) {
  const Choose& row = GetParam();
  if (row.where == Where::windows) GTEST_SKIP() << "a row for Windows";
  TempDir tree;
  make_awkward_tree(tree.path());
  TempDir tmp;
  ChildSetup setup = choose_setup(tree, tmp, row.args);
  setup.input = row.replies;
  const ChildRun run = run_picker(setup);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.out, row.out);
  EXPECT_EQ(run.fd3, row.dialogue);
  EXPECT_EQ(run.err, row.err);
  EXPECT_EQ(run.status, row.status);
  EXPECT_TRUE(empty_directory(tmp.path())) << "the private directory is removed";
  EXPECT_FALSE(fs::exists(tree / "pwned")) << "nothing in a name is run";
}

INSTANTIATE_TEST_SUITE_P(Rows, ChooseRows, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Choose>& info) {
                           return std::string(info.param.name);
                         });

// The options, and KAV_OPTIONS before them, on a tree of their own: what
// is skipped by name, in any case, and how deep the walk goes.
const char* const kOptionsTree[] = {"src",
                                    "app/src",
                                    "build/src",
                                    "node_modules/pkg/src",
                                    "Node_Modules/src",
                                    "app/NODE_MODULES/src",
                                    "lvl1/lvl2/lvl3/lvl4"};

struct WithOptions {
  const char* name;
  std::vector<std::string> args;
  std::string preset;  // KAV_OPTIONS, unset when empty
  std::string replies;
  std::string out;
  std::string dialogue;
  std::string err;
  int status;
};

void PrintTo(const WithOptions& row, std::ostream* out) { *out << row.name; }

const WithOptions kOptionRows[] = {
    {"node_modules_skipped_by_default_in_any_case",
     {"src"},
     "",
     "q\n",
     "",
     "\n" + page({"src", "app/src", "build/src"}) + "*",
     "",
     1},
    {"skip_by_name_in_any_case",
     {"--skip", "BUILD", "src"},
     "",
     "q\n",
     "",
     "\n" + page({"src", "app/src"}) + "*",
     "",
     1},
    {"a_skipped_name_is_itself_a_candidate",
     {"node_modules"},
     "",
     "1\n",
     "node_modules",
     "\n" + page({"Node_Modules", "node_modules", "app/NODE_MODULES"}) + "*",
     "",
     0},
    {"no_skip_goes_into_everything",
     {"--no-skip", "src"},
     "",
     "q\n",
     "",
     "\n" +
         page({"src", "Node_Modules/src", "app/src", "build/src", "app/NODE_MODULES/src",
               "node_modules/pkg/src"}) +
         "*",
     "",
     1},
    {"depth_1", {"-d", "1", "lvl"}, "", "", "lvl1", "", "", 0},
    {"depth_2", {"--depth", "2", "lvl"}, "", "q\n", "", "\n" + page({"lvl1", "lvl1/lvl2"}) + "*", "", 1},
    {"deeper_than_the_depth_is_none",
     {"--depth=3", "lvl4"},
     "",
     "",
     "",
     "",
     "kav: no directory below here has 'lvl4' in its name\n",
     1},
    {"kav_options_alone", {"src"}, "-d 1", "", "src", "", "", 0},
    {"the_command_line_overrides_kav_options",
     {"-d", "2", "--no-skip", "src"},
     "--skip app -d 1",
     "q\n",
     "",
     "\n" + page({"src", "Node_Modules/src", "app/src", "build/src"}) + "*",
     "",
     1},
    {"kav_options_with_a_bad_option",
     {"src"},
     "--depth 2 --skip",
     "",
     "",
     "",
     "kav: in KAV_OPTIONS: --skip takes the name of a directory\n",
     2},
    {"an_unknown_option_after_others",
     {"-d", "1", "-z", "src"},
     "",
     "",
     "",
     "",
     "kav: unknown option: -z; to look for a name with it, type: kav -- -z\n",
     2},
    {"complete_honours_the_depth",
     {"--complete", "100", "-d", "2", "lvl"},
     "-d 3",
     "",
     "lvl1\nlvl2\n",
     "",
     "",
     0},
    {"complete_skips_too", {"--complete", "100", "pkg"}, "", "", "", "", "", 0},
    {"complete_with_no_skip", {"--complete", "100", "pkg"}, "--no-skip", "", "pkg\n", "", "", 0},
    {"complete_offers_the_options", {"--complete", "100", "-x", "--s"}, "", "", "--skip\n", "", "", 0},
    {"complete_offers_nothing_for_a_value", {"--complete", "100", "--skip", "s"}, "", "", "", "", "", 0},
};

class OptionRows : public ::testing::TestWithParam<WithOptions> {};

TEST_P(OptionRows, Run) {
  const WithOptions& row = GetParam();
  TempDir tree;
  for (const char* path : kOptionsTree) fs::create_directories(tree / path);
  TempDir tmp;
  ChildSetup setup = choose_setup(tree, tmp, row.args);
  setup.environment.push_back(row.preset.empty() ? "KAV_OPTIONS" : "KAV_OPTIONS=" + row.preset);
  setup.input = row.replies;
  const ChildRun run = run_picker(setup);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.out, row.out);
  EXPECT_EQ(run.fd3, row.dialogue);
  EXPECT_EQ(run.err, row.err);
  EXPECT_EQ(run.status, row.status);
  EXPECT_TRUE(empty_directory(tmp.path()));
}

INSTANTIATE_TEST_SUITE_P(Rows, OptionRows, ::testing::ValuesIn(kOptionRows),
                         [](const ::testing::TestParamInfo<WithOptions>& info) {
                           return std::string(info.param.name);
                         });

TEST(Choose, WithoutDescriptorThreeThePagesGoToStandardError) {
  TempDir tree;
  make_awkward_tree(tree.path());
  TempDir tmp;
  ChildSetup setup = choose_setup(tree, tmp, {"mixedcase"});
  setup.fd3_pipe = false;
  setup.input = "0\n";
  const ChildRun run = run_picker(setup);
  EXPECT_EQ(run.out, "MixedCase");
  EXPECT_EQ(run.err, "\n" + page({"MixedCase", "deep/er/MIXEDcase"}) + "*");
  EXPECT_EQ(run.status, 0);
}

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

// C1 controls (U+0080 to U+009F) are left out and counted with the C0
// ones: in a UTF-8 locale as characters, in an 8-bit one as bytes. Each row
// is a tree of its own in which one candidate is kept.
struct C1Row {
  const char* name;
  const char* locale;
  std::vector<std::string> paths;
  std::string kept;
  int left_out;
};

void PrintTo(const C1Row& row, std::ostream* out) { *out << row.name; }

class C1Controls : public ::testing::TestWithParam<C1Row> {};

TEST_P(C1Controls, AreLeftOutByTheLocalesEncoding) {
  const C1Row& row = GetParam();
  TempDir tree;
  for (const std::string& path : row.paths) fs::create_directories(tree / path);
  TempDir tmp;
  ChildSetup setup = choose_setup(tree, tmp, {"src"});
  setup.environment.push_back(std::string("LC_ALL=") + row.locale);
  const ChildRun run = run_picker(setup);
  EXPECT_EQ(run.out, row.kept);
  EXPECT_EQ(run.err,
            "kav: " + kav::left_out_message(kav::LeftOut::control_character, row.left_out, 0) + "\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.fd3, "") << "one candidate left: no picker";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, C1Controls,
    ::testing::Values(
        C1Row{"utf8_csi_that_would_erase_a_line",
              "C.UTF-8",
              {"x\xc2\x9b"
               "2K\xc2\x9b"
               "1G        1: src",
               "plain_src"},
              "plain_src",
              1},
        C1Row{"utf8_first_and_last_c1_but_not_the_next",
              "C.UTF-8",
              {"\xc2\x80_src", "\xc2\x9f_src", "\xc2\xa0_src"},
              "\xc2\xa0_src",
              2},
        C1Row{"utf8_a_lone_byte_is_no_character", "C.UTF-8", {"\x9b_src", "\xc2\x85_src"}, "\x9b_src", 1},
        C1Row{"utf8_in_a_parent", "C.UTF-8", {"p\xc2\x9b/src", "q/src"}, "q/src", 1},
        C1Row{"eight_bit_first_and_last_but_not_the_next",
              "C",
              {"\x80_src", "\x9f_src", "\xa0_src"},
              "\xa0_src",
              2},
        C1Row{"eight_bit_inside_utf8", "C", {"caf\xc3\xa9_src", "\xc4\x81_src"}, "caf\xc3\xa9_src", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The tree is made readable to the user "nobody" when the tests run as root.
void open_to_everyone(const std::string& path) { ASSERT_EQ(::chmod(path.c_str(), 0755), 0); }

// A copy of kav_choose in `dir` that "nobody" may run: the build tree may
// lie where only root can reach it, under /root say.
std::string choose_for_nobody(const TempDir& dir) {
  open_to_everyone(dir.path());
  const std::string copy = dir.path() + "/kav_choose";
  fs::copy_file(KAV_CHOOSE_PATH, copy, fs::copy_options::overwrite_existing);
  open_to_everyone(copy);
  return copy;
}

// What the user's shell cannot enter is left out and counted: a directory
// without search permission for the user, or below one. Root may search
// everything, so as root kav_choose runs as "nobody".
TEST(Choose, WhatTheUserMayNotEnterIsLeftOutAndCounted) {
  TempDir tree;
  open_to_everyone(tree.path());
  for (const char* path : {"a_target", "b_target", "shut/target", "shut_deeper/in/target"}) {
    fs::create_directories(tree / path);
  }
  // Readable, so that the walk lists their names, but not searchable.
  for (const char* path : {"b_target", "shut", "shut_deeper/in"})
    ASSERT_EQ(::chmod((tree / path).c_str(), 0644), 0);
  TempDir tmp;
  ChildSetup setup = choose_setup(tree, tmp, {"target"});
  setup.command[0] = choose_for_nobody(tmp);
  setup.as_nobody = true;
  const ChildRun run = run_picker(setup);
  EXPECT_EQ(run.out, "a_target");
  // shut/target and shut_deeper/in/target cannot be listed either.
  EXPECT_EQ(run.err, "kav: " + kav::left_out_message(kav::LeftOut::not_searchable, 3, 0) +
                         "\nkav: " + kav::unreadable_message(2) + "\n");
  EXPECT_EQ(run.status, 0);
}

// A starting directory that cannot be read is named as such, not taken for
// one where nothing matched.
TEST(Choose, AnUnreadableStartIsSaidAsSuch) {
  TempDir tree;
  open_to_everyone(tree.path());
  fs::create_directories(tree / "shut/src");
  ASSERT_EQ(::chmod((tree / "shut").c_str(), 0311), 0);
  TempDir tmp;
  ChildSetup setup = choose_setup(tree, tmp, {"src"});
  setup.dir = tree / "shut";
  setup.command[0] = choose_for_nobody(tmp);
  setup.as_nobody = true;
  const ChildRun run = run_picker(setup);
  EXPECT_EQ(run.err, "kav: " + kav::unreadable_start_message() + "\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
}

// Makes the directory `names` (joined by slashes) below `base`, one level
// at a time from its parent, since the whole may be longer than PATH_MAX.
void make_deep(const std::string& base, const std::vector<std::string>& names) {
  int at = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(at, 0);
  for (const std::string& name : names) {
    ASSERT_TRUE(::mkdirat(at, name.c_str(), 0755) == 0 || errno == EEXIST) << name;
    const int below = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(at);
    ASSERT_GE(below, 0);
    at = below;
  }
  ::close(at);
}

// Removes a tree that may be deeper than PATH_MAX, as rm does it.
void remove_deep(const std::string& path) {
  ChildSetup setup;
  setup.command = {"rm", "-rf", "--", path};
  setup.dir = "/";
  EXPECT_EQ(run_picker(setup).status, 0);
}

// bash and fish join a path to the current directory's before they change
// to it: a candidate whose whole path would pass PATH_MAX is left out, one
// that just fits is kept.
TEST(Choose, APathTooLongToEnterIsLeftOutAndCounted) {
  TempDir tree;
  const std::size_t longest = kav::longest_enterable(tree.path().size());
  std::vector<std::string> parents;
  std::size_t length = 0;
  while (length + 2 * 100 + 7 < longest) {
    parents.emplace_back(99, 'd');
    length += 100;
  }
  // The last parent takes up what is left; the two leaves below it, the
  // second one byte longer, are "target" and "otarget".
  parents.emplace_back(longest - length - std::string("/target").size(), 'p');
  const std::string fits = "target";
  const std::string over = "otarget";
  std::vector<std::string> deepest = parents;
  deepest.push_back(fits);
  make_deep(tree.path(), deepest);
  deepest.back() = over;
  make_deep(tree.path(), deepest);
  // Far beyond PATH_MAX: the walk reaches it, the shell could not.
  std::vector<std::string> beyond(30, std::string(199, 'b'));
  beyond.push_back("target_beyond");
  make_deep(tree.path(), beyond);
  TempDir tmp;
  ChildSetup setup = choose_setup(tree, tmp, {"target"});
  const ChildRun run = run_picker(setup);
  std::string expected;
  for (const std::string& name : parents) expected += name + "/";
  expected += fits;
  ASSERT_EQ(expected.size(), longest);
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.err, "kav: " + kav::left_out_message(kav::LeftOut::too_long, 2, 0) + "\n");
  EXPECT_EQ(run.status, 0);
  remove_deep(tree.path());
}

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

// A small file system of our own, where the test may mount one (as root).
class Mounted {
 public:
  Mounted(const std::string& at, const char* options) : at_(at) {
    mounted_ = ::geteuid() == 0 && ::mount("kav_test", at.c_str(), "tmpfs", 0, options) == 0;
  }
  ~Mounted() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  /// Shows `from` at `at` too, as `mount --bind` does.
  struct Bind {};
  Mounted(Bind, const std::string& from, const std::string& at) : at_(at) {
    mounted_ = ::geteuid() == 0 && ::mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0;
  }
  Mounted(const Mounted&) = delete;
  Mounted& operator=(const Mounted&) = delete;
  bool ok() const { return mounted_; }
  void make_read_only() {
    mounted_ = ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0 && mounted_;
  }

 private:
  std::string at_;
  bool mounted_ = false;
};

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

// How AtThePrompt starts kav_choose.
struct PromptSetup {
  bool own_group = false;  // in a process group of its own
  bool as_nobody = false;  // as the user "nobody" (the caller is root)
};

// Starts kav_choose on the awkward tree and waits for the picker's prompt.
class AtThePrompt {
 public:
  explicit AtThePrompt(const std::string& tmpdir, PromptSetup how = {}) {
    make_awkward_tree(tree_.path());
    ChildSetup setup = choose_setup(tree_, tmp_, {"mixedcase"});
    setup.environment.push_back("TMPDIR=" + tmpdir);
    setup.own_group = how.own_group;
    if (how.as_nobody) {
      // Both programs where "nobody" may run them, in a tree it may read.
      // (Any failure here throws, and fails the test.)
      constexpr auto kOpen = fs::perms(0755);
      fs::permissions(tree_.path(), kOpen);
      fs::permissions(programs_.path(), kOpen);
      for (const char* program : {KAV_CHOOSE_PATH, KAV_PICKER_PATH}) {
        const std::string copy = programs_ / fs::path(program).filename().string();
        fs::copy_file(program, copy);
        fs::permissions(copy, kOpen);
      }
      setup.command[0] = programs_ / "kav_choose";
      setup.environment.push_back("KAV_PICKER=" + programs_ / "kav_picker");
      setup.as_nobody = true;
    }
    child_ = start_child(setup);
    shown_ = read_until(child_.fd3, "*", 10);
  }
  ~AtThePrompt() {
    if (!ended_) {
      ::kill(child_.pid, SIGKILL);
      wait_child(child_.pid, 5);
    }
    for (const int fd : {child_.to_child, child_.out, child_.err, child_.fd3}) ::close(fd);
  }
  AtThePrompt(const AtThePrompt&) = delete;
  AtThePrompt& operator=(const AtThePrompt&) = delete;

  const std::string& shown() const { return shown_; }
  const std::string& tree() const { return tree_.path(); }
  const StartedChild& child() const { return child_; }

  /// Waits for kav_choose to end.
  ChildRun end() {
    ended_ = true;
    return wait_child(child_.pid, 10);
  }

 private:
  TempDir tree_;
  TempDir tmp_;
  TempDir programs_;
  StartedChild child_;
  std::string shown_;
  bool ended_ = false;
};

// Whether `fd` reaches its end within `seconds`: every writer of it has
// closed it, or died.
bool closed_within(int fd, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 50) <= 0) continue;
    char bytes[4096];
    if (::read(fd, bytes, sizeof bytes) <= 0) return true;
  }
  return false;
}

class EndingSignal : public ::testing::TestWithParam<int> {};

// A signal ends kav_choose with 128 plus its number, ends the picker (so
// nothing is left reading the terminal) and removes the private directory.
// A fault or an abort does the same and then ends kav_choose by the signal.
TEST_P(EndingSignal, EndsThePickerAndLeavesNothing) {
  TempDir tmp;
  AtThePrompt run(tmp.path());
  ASSERT_EQ(run.shown(), "\n" + page({"MixedCase", "deep/er/MIXEDcase"}) + "*");
  ASSERT_FALSE(empty_directory(tmp.path()));
  const int signal = GetParam();
  ::kill(run.child().pid, signal);
  const ChildRun ended = run.end();
  const bool fault = signal == SIGSEGV || signal == SIGABRT;
  EXPECT_EQ(ended.status, fault ? -1 : 128 + signal);
  EXPECT_EQ(ended.signal, fault ? signal : 0);
  EXPECT_TRUE(empty_directory(tmp.path()));
  // The picker held descriptor 3 too: its end closes it.
  EXPECT_TRUE(closed_within(run.child().fd3, 5)) << "the picker lives on";
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGSEGV,
                                           SIGABRT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// A directory on the way to the one picked, swapped for a symbolic link
// while the page is shown: the path no longer leads where it was listed,
// so no path is given, and the message says why.
TEST(Choose, ALinkSwappedInWhileThePageIsShownIsNoPath) {
  TempDir tmp;
  TempDir outside;
  fs::create_directories(outside / "er/MIXEDcase");
  AtThePrompt run(tmp.path());
  ASSERT_EQ(run.shown(), "\n" + page({"MixedCase", "deep/er/MIXEDcase"}) + "*");
  fs::rename(run.tree() + "/deep", run.tree() + "/deep_away");
  fs::create_directory_symlink(outside.path(), run.tree() + "/deep");
  ASSERT_EQ(::write(run.child().to_child, "1\n", 2), 2);
  const ChildRun ended = run.end();
  EXPECT_EQ(ended.status, 1);
  EXPECT_EQ(read_until(run.child().out, "never", 1), "");
  EXPECT_EQ(
      read_until(run.child().err, "now\n", 5),
      "kav: 'deep/er/MIXEDcase' is not the directory that was listed any more: a link or a file stands in "
      "its way now\n");
}

// With --identity the path comes after the directory's identity and a line
// feed; `--is-here` with that identity is 0 in that directory only. Where
// $PWD names another directory than the current one, the path is absolute.
TEST(Choose, IdentityBeforeThePathAndIsHere) {
  TempDir tree;
  make_awkward_tree(tree.path());
  TempDir tmp;
  ChildSetup setup = choose_setup(tree, tmp, {"--identity", "er"});
  setup.environment.push_back("PWD=" + tree.path());
  ChildRun run = run_picker(setup);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::size_t line_feed = run.out.find('\n');
  ASSERT_NE(line_feed, std::string::npos);
  const std::string identity = run.out.substr(0, line_feed);
  EXPECT_EQ(run.out.substr(line_feed + 1), "deep/er");
  struct stat info {};
  ASSERT_EQ(::stat((tree / "deep/er").c_str(), &info), 0);
  EXPECT_EQ(identity, std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino));
  setup.environment.back() = "PWD=" + tmp.path();
  run = run_picker(setup);
  EXPECT_EQ(run.out, identity + "\n" + tree.path() + "/deep/er");
  struct Where {
    std::string dir;
    int status;
    std::string err;
  };
  for (const Where& where :
       {Where{tree / "deep/er", 0, ""}, Where{tree / "deep", 1, "kav: " + kav::moved_message() + "\n"}}) {
    ChildSetup here = choose_setup(tree, tmp, {"--is-here", identity});
    here.dir = where.dir;
    const ChildRun asked = run_picker(here);
    EXPECT_EQ(asked.status, where.status) << where.dir;
    EXPECT_EQ(asked.err, where.err);
    EXPECT_EQ(asked.out, "");
  }
}

// SIGKILL leaves kav_choose no time for anything: the picker dies with it
// all the same, and never reads what the user types next.
TEST(Choose, ThePickerDiesWithAKilledChooser) {
  TempDir tmp;
  AtThePrompt run(tmp.path());
  ASSERT_EQ(run.shown(), "\n" + page({"MixedCase", "deep/er/MIXEDcase"}) + "*");
  ::kill(run.child().pid, SIGKILL);
  const ChildRun ended = run.end();
  EXPECT_EQ(ended.signal, SIGKILL);
  EXPECT_TRUE(closed_within(run.child().fd3, 5)) << "the picker lives on";
}

// The private directories in `tmpdir`: the names of the form a run gives.
std::set<std::string> private_dirs(const std::string& tmpdir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(tmpdir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".kav.", 0) == 0 && name.size() == 11) names.insert(name);
  }
  return names;
}

// A later run removes what runs killed by SIGKILL left in $TMPDIR, and
// never what a live run holds, what a run may be making right now, what is
// not a run's, or another user's.
TEST(Choose, ALaterRunRemovesWhatKilledRunsLeftAndNothingElse) {
  TempDir tmp;
  std::set<std::string> killed;
  {
    AtThePrompt run(tmp.path());
    ASSERT_EQ(run.shown(), "\n" + page({"MixedCase", "deep/er/MIXEDcase"}) + "*");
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
  ASSERT_EQ(live.shown(), "\n" + page({"MixedCase", "deep/er/MIXEDcase"}) + "*");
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
// in its own, takes the pick from there, and leaves the other one alone.
TEST(Choose, APrivateDirectoryRenamedAndReplacedRedirectsNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run kav_choose as another user";
  TempDir shared;
  ASSERT_EQ(::chmod(shared.path().c_str(), 0777), 0);
  AtThePrompt run(shared.path(), PromptSetup{false, true});
  ASSERT_EQ(run.shown(), "\n" + page({"MixedCase", "deep/er/MIXEDcase"}) + "*");
  const std::set<std::string> made = private_dirs(shared.path());
  ASSERT_EQ(made.size(), 1U);
  const std::string name = *made.begin();
  fs::rename(shared / name, shared / "moved");
  fs::create_directory(shared / name);
  ASSERT_EQ(::chmod((shared / name).c_str(), 0777), 0);
  write_file(shared / name + "/" + kav::kSelectionName, "\"MixedCase\"");
  ASSERT_EQ(::write(run.child().to_child, "1\n", 2), 2);
  const ChildRun ended = run.end();
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(read_until(run.child().out, "deep/er/MIXEDcase", 5), "deep/er/MIXEDcase");
  EXPECT_EQ(read_file(shared / name + "/" + kav::kSelectionName), "\"MixedCase\"");
  EXPECT_TRUE(fs::is_empty(shared / "moved")) << "the run's own files are left";
}

// Ctrl-Z sends SIGTSTP to the whole foreground group, kav_choose and the
// picker: neither may stop, or the shell waiting on kav_choose would freeze.
TEST(Choose, CtrlZAtThePromptStopsNothing) {
  TempDir tmp;
  AtThePrompt run(tmp.path(), PromptSetup{true, false});
  ASSERT_EQ(run.shown(), "\n" + page({"MixedCase", "deep/er/MIXEDcase"}) + "*");
  ASSERT_EQ(::kill(-run.child().pid, SIGTSTP), 0);
  ASSERT_EQ(::write(run.child().to_child, "1\n", 2), 2);
  const ChildRun ended = run.end();
  EXPECT_FALSE(ended.timed_out);
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(read_until(run.child().out, "deep/er/MIXEDcase", 5), "deep/er/MIXEDcase");
}

// A bounded listing on a large tree opens only the directories it needs:
// counted by strace, the system calls that open one.
long directories_opened(const std::string& dir, const std::vector<std::string>& args) {
  TempDir traced;
  ChildSetup setup;
  setup.command = {"strace",         "-f",           "-qq", "-e", "trace=openat,openat2", "-o",
                   traced / "calls", KAV_CHOOSE_PATH};
  setup.command.insert(setup.command.end(), args.begin(), args.end());
  setup.dir = dir;
  // The leak checker of a sanitizer build cannot work under strace.
  setup.environment = {"ASAN_OPTIONS=detect_leaks=0"};
  const ChildRun run = run_picker(setup);
  EXPECT_EQ(run.status, args[0] == "--complete" ? 0 : 1) << run.err;
  const std::string calls = read_file(traced / "calls");
  long opened = 0;
  for (std::size_t at = calls.find("O_DIRECTORY"); at != std::string::npos;
       at = calls.find("O_DIRECTORY", at + 1)) {
    ++opened;
  }
  return opened;
}

TEST(Complete, StopsEarlyOnALargeTreeAndADepthOpensOnlyTheLevelsAboveIt) {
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

// A picker that is slow to open its list is looked at less and less often,
// not every 200 microseconds for as long as it takes: counted by strace,
// the tries to open the list while the picker sleeps.
TEST(Choose, APickerSlowToOpenItsListIsNotPolledHard) {
  TempDir tree;
  make_awkward_tree(tree.path());
  TempDir tools;
  constexpr int kSleepSeconds = 1;
  write_file(tools / "picker", "#!/bin/sh\nsleep " + std::to_string(kSleepSeconds) + "\nexit 1\n");
  ASSERT_EQ(::chmod((tools / "picker").c_str(), 0755), 0);
  TempDir tmp;
  TempDir traced;
  ChildSetup setup = choose_setup(tree, tmp, {"mixedcase"});
  setup.command = {"strace",        "-f",       "-qq", "-e", "trace=openat", "-o", traced / "calls",
                   KAV_CHOOSE_PATH, "mixedcase"};
  setup.environment.push_back("KAV_PICKER=" + tools / "picker");
  setup.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
  const ChildRun run = run_picker(setup);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(empty_directory(tmp.path()));
  const std::string calls = read_file(traced / "calls");
  long tries = 0;
  for (std::size_t at = calls.find("ENXIO"); at != std::string::npos; at = calls.find("ENXIO", at + 1))
    ++tries;
  // Doubling from the first pause to the last, then at the last pause.
  long doublings = 0;
  for (auto pause = kav::kFirstOpenLook; pause < kav::kLastOpenLook; pause *= 2) ++doublings;
  const long most = doublings + kSleepSeconds * 1000000L / kav::kLastOpenLook.count();
  EXPECT_GT(tries, 0) << "the picker was waited for";
  EXPECT_LE(tries, 2 * most);
}

// Ctrl-C while the walk goes on, before any picker: kav_choose ends at once
// with 130. strace makes each directory's listing slow, so that the signal
// comes in the middle of the walk; the walk's reads counted show that it
// did not go on.
TEST(Choose, AnInterruptStopsTheWalkAtOnce) {
  TempDir tree;
  constexpr int kDirectories = 40;
  for (int i = 0; i < kDirectories; ++i) fs::create_directories(tree / ("d" + std::to_string(i)));
  TempDir tmp;
  TempDir traced;
  ChildSetup setup = choose_setup(tree, tmp, {"nothing_here"});
  setup.command = {"strace",
                   "-f",
                   "-qq",
                   "-e",
                   "trace=execve,getdents64",
                   "-e",
                   "inject=getdents64:delay_exit=100000",
                   "-o",
                   traced / "calls",
                   KAV_CHOOSE_PATH,
                   "nothing_here"};
  setup.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
  const StartedChild strace = start_child(setup);
  // The first line is kav_choose's execve, under its own process id.
  pid_t choose = 0;
  for (int wait = 0; wait < 1000; ++wait) {
    const std::string calls = read_file(traced / "calls");
    if (calls.find("getdents64") != std::string::npos) {
      choose = static_cast<pid_t>(std::stol(calls));
      break;
    }
    ::usleep(10000);
  }
  ASSERT_GT(choose, 0);
  ASSERT_EQ(::kill(choose, SIGINT), 0);
  const ChildRun ended = wait_child(strace.pid, 30);
  EXPECT_EQ(ended.status, 130);
  EXPECT_EQ(read_until(strace.out, "never", 1), "");
  const std::string calls = read_file(traced / "calls");
  long reads = 0;
  for (std::size_t at = calls.find("getdents64("); at != std::string::npos;
       at = calls.find("getdents64(", at + 1)) {
    ++reads;
  }
  EXPECT_LT(reads, kDirectories);
  EXPECT_TRUE(empty_directory(tmp.path()));
  for (const int fd : {strace.to_child, strace.out, strace.err, strace.fd3}) ::close(fd);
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

// The same program built for Windows, run under Wine when the cross build
// is given (KAV_WINDOWS_CHOOSE, KAV_WINDOWS_PICKER): the rows of kRows that
// hold there, on a tree of names Windows can hold. Wine gives the programs
// no console, so the picker's pages come on standard error, and the code
// page is the ANSI one, 1252.
const char* windows_program(const char* variable) {
  const char* path = std::getenv(variable);
  return path != nullptr && *path != '\0' ? path : nullptr;
}

void make_windows_tree(const std::string& tree) {
  for (const char* name : {"a b", "x&y", "100%pure", "e!f", "g(h)", "caf\xc3\xa9", "it's", "-x"}) {
    fs::create_directories(tree + "/" + name + "/" + name);
  }
  for (const char* path :
       {"MixedCase", "deep/er/MIXEDcase", ".hidden/target_h", "\xd0\x94\xd0\xbe\xd0\xbc"}) {
    fs::create_directories(tree + "/" + path);
  }
}

// Where Wine keeps %TEMP% for this user.
std::string wine_temp() {
  const char* prefix = std::getenv("WINEPREFIX");
  const passwd* user = ::getpwuid(::getuid());
  return std::string(prefix != nullptr ? prefix : "") + "/drive_c/users/" +
         (user != nullptr ? user->pw_name : "") + "/Temp";
}

// kav's private folders in `temp`; other tests of the same Wine may be
// running at the same time, so a run is judged by the folders it adds.
std::vector<std::string> kav_folders_in(const std::string& temp) {
  std::vector<std::string> folders;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(temp, ignored)) {
    if (entry.path().filename().string().rfind(".kav.", 0) == 0) folders.push_back(entry.path().filename());
  }
  std::sort(folders.begin(), folders.end());
  return folders;
}

std::vector<std::string> added(const std::vector<std::string>& before,
                               const std::vector<std::string>& after) {
  std::vector<std::string> more;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(more));
  return more;
}

// `text` as the Windows programs write it: CR LF line ends, and with
// `paths` a backslash between names.
std::string on_windows(const std::string& text, bool paths) {
  std::string written;
  for (const char c : text) {
    if (c == '\n') {
      written += "\r\n";
    } else {
      written += paths && c == '/' ? '\\' : c;
    }
  }
  return written;
}

class WindowsChooseRows : public ::testing::TestWithParam<Choose> {};

bool have_windows_build() {
  return windows_program("KAV_WINDOWS_CHOOSE") != nullptr && windows_program("KAV_WINDOWS_PICKER") != nullptr;
}

// Runs kav_choose.exe under Wine in `tree` with `args`, `replies` on its
// standard input and `environment` added, and checks that it leaves no
// private folder behind.
ChildRun run_under_wine(const std::string& tree, const std::vector<std::string>& args,
                        const std::string& replies, const std::vector<std::string>& environment = {}) {
  ChildSetup setup;
  setup.command = {"setarch", "-R", "wine", windows_program("KAV_WINDOWS_CHOOSE")};
  setup.command.insert(setup.command.end(), args.begin(), args.end());
  setup.dir = tree;
  setup.input = replies;
  // The picker is found beside kav_choose.exe, as the zip has them.
  setup.environment = {"KAV_PICKER"};
  setup.environment.insert(setup.environment.end(), environment.begin(), environment.end());
  const std::vector<std::string> before = kav_folders_in(wine_temp());
  ChildRun run = run_picker(setup);
  EXPECT_EQ(added(before, kav_folders_in(wine_temp())), std::vector<std::string>{})
      << "the private folder is removed";
  return run;
}

TEST_P(WindowsChooseRows, RunUnderWine) {
  if (!have_windows_build()) GTEST_SKIP() << "no Windows build given";
  const Choose& row = GetParam();
  if (row.where == Where::posix) GTEST_SKIP() << "a row for POSIX";
  TempDir tree;
  make_windows_tree(tree.path());
  const ChildRun run = run_under_wine(tree.path(), row.args, on_windows(row.replies, false));
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.out, on_windows(row.out, true));
  EXPECT_EQ(run.err, on_windows(row.dialogue, true) + on_windows(row.err, false));
  EXPECT_EQ(run.status, row.status);
}

INSTANTIATE_TEST_SUITE_P(WindowsRows, WindowsChooseRows, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Choose>& info) {
                           return std::string(info.param.name);
                         });

// The option rows that hold on Windows, on the options tree less the name
// that differs from another only in case (one folder there). The pages come
// on standard error; a usage error's own line ends it, after the usage of
// the Windows build.
const WithOptions kWindowsOptionRows[] = {
    {"node_modules_skipped_by_default_in_any_case",
     {"src"},
     "",
     "q\r\n",
     "",
     "",
     "\r\n\t0: src\r\n\t1: app\\src\r\n\t2: build\\src\r\n*",
     1},
    {"skip_by_name_in_any_case",
     {"--skip", "BUILD", "src"},
     "",
     "q\r\n",
     "",
     "",
     "\r\n\t0: src\r\n\t1: app\\src\r\n*",
     1},
    {"a_skipped_name_is_itself_a_candidate",
     {"node_modules"},
     "",
     "1\r\n",
     "app\\NODE_MODULES",
     "",
     "\r\n\t0: node_modules\r\n\t1: app\\NODE_MODULES\r\n*",
     0},
    {"no_skip_goes_into_everything",
     {"--no-skip", "src"},
     "",
     "q\r\n",
     "",
     "",
     "\r\n\t0: src\r\n\t1: app\\src\r\n\t2: build\\src\r\n\t3: app\\NODE_MODULES\\src\r\n"
     "\t4: node_modules\\pkg\\src\r\n*",
     1},
    {"depth_1", {"-d", "1", "lvl"}, "", "", "lvl1", "", "", 0},
    {"depth_2", {"--depth", "2", "lvl"}, "", "q\r\n", "", "", "\r\n\t0: lvl1\r\n\t1: lvl1\\lvl2\r\n*", 1},
    {"kav_options_alone", {"src"}, "-d 1", "", "src", "", "", 0},
    {"the_command_line_overrides_kav_options",
     {"-d", "2", "--no-skip", "src"},
     "--skip app -d 1",
     "q\r\n",
     "",
     "",
     "\r\n\t0: src\r\n\t1: app\\src\r\n\t2: build\\src\r\n*",
     1},
    {"kav_options_with_a_bad_option",
     {"src"},
     "--depth 2 --skip",
     "",
     "",
     "",
     "kav: in KAV_OPTIONS: --skip takes the name of a directory\r\n",
     2},
    {"complete_honours_the_depth",
     {"--complete", "100", "-d", "2", "lvl"},
     "-d 3",
     "",
     "lvl1\r\nlvl2\r\n",
     "",
     "",
     0},
    // Mount points and junctions are reparse points, passed over anyway.
    {"one_file_system_is_taken", {"-x", "-d", "1", "lvl"}, "", "", "lvl1", "", "", 0},
    {"complete_offers_the_options", {"--complete", "100", "--no"}, "", "", "--no-skip\r\n", "", "", 0},
};

class WindowsOptionRows : public ::testing::TestWithParam<WithOptions> {};

TEST_P(WindowsOptionRows, RunUnderWine) {
  if (!have_windows_build()) GTEST_SKIP() << "no Windows build given";
  const WithOptions& row = GetParam();
  TempDir tree;
  for (const char* path : kOptionsTree) {
    if (std::string(path) != "Node_Modules/src") fs::create_directories(tree / path);
  }
  const ChildRun run = run_under_wine(tree.path(), row.args, row.replies,
                                      {row.preset.empty() ? "KAV_OPTIONS" : "KAV_OPTIONS=" + row.preset});
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.out, row.out);
  EXPECT_EQ(run.err, row.err);
  EXPECT_EQ(run.status, row.status);
}

INSTANTIATE_TEST_SUITE_P(WindowsRows, WindowsOptionRows, ::testing::ValuesIn(kWindowsOptionRows),
                         [](const ::testing::TestParamInfo<WithOptions>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kavtest
