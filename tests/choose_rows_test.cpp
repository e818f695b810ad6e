// kav_choose's tables of runs, on real trees, as the shell functions run
// it: arguments, replies and the environment in; standard output (the
// chosen path), the picker's pages on descriptor 3, standard error and the
// status out. Every run gets a $TMPDIR of its own, which must be empty
// again afterwards. The same rows run against the Windows build under Wine
// when it is given.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "choose_support.h"
#include "command_line.h"
#include "picker_text.h"

namespace kavtest {
namespace {

namespace fs = std::filesystem;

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
    // Passed over, and said so, with the option that goes there.
    {"hidden_names_passed_over",
     {"target_h"},
     "",
     "",
     "",
     "kav: no directory below here has 'target_h' in its name\nkav: 1 hidden directory matches: kav -H "
     "target_h\n",
     1},
    {"links_and_files_passed_over",
     {"linked"},
     "",
     "",
     "",
     "kav: no directory below here has 'linked' in its name\nkav: 1 directory through a link matches: kav -L "
     "linked\n",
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
     "kav: --complete takes the number of names to offer, or the name of a shell\n",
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

// The rows of `rows` that hold on `platform`.
template <typename Row, std::size_t N>
std::vector<Row> rows_for(const Row (&rows)[N], Where platform) {
  std::vector<Row> kept;
  for (const Row& row : rows) {
    if (row.where == Where::everywhere || row.where == platform) kept.push_back(row);
  }
  return kept;
}

class ChooseRows : public ::testing::TestWithParam<Choose> {};

TEST_P(ChooseRows, Run) {
  const Choose& row = GetParam();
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

INSTANTIATE_TEST_SUITE_P(Rows, ChooseRows, ::testing::ValuesIn(rows_for(kRows, Where::posix)),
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
  Where where = Where::everywhere;
};

void PrintTo(const WithOptions& row, std::ostream* out) { *out << row.name; }

// On Windows the options tree lacks Node_Modules/src, whose name differs
// from another only in case (one folder there): the rows that see it are
// written again for Windows.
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
     0,
     Where::posix},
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
     1,
     Where::posix},
    {"depth_1", {"-d", "1", "lvl"}, "", "", "lvl1", "", "", 0},
    {"depth_2", {"--depth", "2", "lvl"}, "", "q\n", "", "\n" + page({"lvl1", "lvl1/lvl2"}) + "*", "", 1},
    {"deeper_than_the_depth_is_none",
     {"--depth=3", "lvl4"},
     "",
     "",
     "",
     "",
     "kav: no directory below here has 'lvl4' in its name\n",
     1,
     Where::posix},
    {"kav_options_alone", {"src"}, "-d 1", "", "src", "", "", 0},
    {"the_command_line_overrides_kav_options",
     {"-d", "2", "--no-skip", "src"},
     "--skip app -d 1",
     "q\n",
     "",
     "\n" + page({"src", "Node_Modules/src", "app/src", "build/src"}) + "*",
     "",
     1,
     Where::posix},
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
     2,
     Where::posix},
    {"complete_honours_the_depth",
     {"--complete", "100", "-d", "2", "lvl"},
     "-d 3",
     "",
     "lvl1\nlvl2\n",
     "",
     "",
     0},
    {"complete_skips_too", {"--complete", "100", "pkg"}, "", "", "", "", "", 0, Where::posix},
    {"complete_with_no_skip",
     {"--complete", "100", "pkg"},
     "--no-skip",
     "",
     "pkg\n",
     "",
     "",
     0,
     Where::posix},
    {"complete_offers_the_options",
     {"--complete", "100", "-x", "--s"},
     "",
     "",
     "--skip\n",
     "",
     "",
     0,
     Where::posix},
    {"complete_offers_nothing_for_a_value",
     {"--complete", "100", "--skip", "s"},
     "",
     "",
     "",
     "",
     "",
     0,
     Where::posix},
    // Rows for Windows alone.
    {"a_skipped_name_is_itself_a_candidate",
     {"node_modules"},
     "",
     "1\n",
     "app/NODE_MODULES",
     "\n" + page({"node_modules", "app/NODE_MODULES"}) + "*",
     "",
     0,
     Where::windows},
    {"no_skip_goes_into_everything",
     {"--no-skip", "src"},
     "",
     "q\n",
     "",
     "\n" + page({"src", "app/src", "build/src", "app/NODE_MODULES/src", "node_modules/pkg/src"}) + "*",
     "",
     1,
     Where::windows},
    {"the_command_line_overrides_kav_options",
     {"-d", "2", "--no-skip", "src"},
     "--skip app -d 1",
     "q\n",
     "",
     "\n" + page({"src", "app/src", "build/src"}) + "*",
     "",
     1,
     Where::windows},
    // Mount points and junctions are reparse points, passed over anyway.
    {"one_file_system_is_taken", {"-x", "-d", "1", "lvl"}, "", "", "lvl1", "", "", 0, Where::windows},
    {"complete_offers_the_options",
     {"--complete", "100", "--no"},
     "",
     "",
     "--no-skip\n",
     "",
     "",
     0,
     Where::windows},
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

INSTANTIATE_TEST_SUITE_P(Rows, OptionRows, ::testing::ValuesIn(rows_for(kOptionRows, Where::posix)),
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

// The same program built for Windows, run under Wine when the cross build
// is given (KAV_WINDOWS_CHOOSE, KAV_WINDOWS_PICKER): the rows above that
// hold there, on a tree of names Windows can hold. Wine gives the programs
// no console, so the picker's pages come on standard error, and the code
// page is the ANSI one, 1252 (choose_support.h runs them).
void make_windows_tree(const std::string& tree) {
  for (const char* name : {"a b", "x&y", "100%pure", "e!f", "g(h)", "caf\xc3\xa9", "it's", "-x"}) {
    fs::create_directories(tree + "/" + name + "/" + name);
  }
  for (const char* path :
       {"MixedCase", "deep/er/MIXEDcase", ".hidden/target_h", "\xd0\x94\xd0\xbe\xd0\xbc"}) {
    fs::create_directories(tree + "/" + path);
  }
}

class WindowsChooseRows : public ::testing::TestWithParam<Choose> {};

TEST_P(WindowsChooseRows, RunUnderWine) {
  if (!have_windows_build()) GTEST_SKIP() << "no Windows build given";
  const Choose& row = GetParam();
  TempDir tree;
  make_windows_tree(tree.path());
  const ChildRun run =
      run_row_under_wine(tree.path(), row.args, on_windows(row.replies, false), on_windows(row.out, true));
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.out, on_windows(row.out, true));
  EXPECT_EQ(run.err, on_windows(row.dialogue, true) + on_windows(row.err, false));
  EXPECT_EQ(run.status, row.status);
}

INSTANTIATE_TEST_SUITE_P(WindowsRows, WindowsChooseRows, ::testing::ValuesIn(rows_for(kRows, Where::windows)),
                         [](const ::testing::TestParamInfo<Choose>& info) {
                           return std::string(info.param.name);
                         });

// The option rows that hold on Windows, on the options tree less the name
// that differs from another only in case.
class WindowsOptionRows : public ::testing::TestWithParam<WithOptions> {};

TEST_P(WindowsOptionRows, RunUnderWine) {
  if (!have_windows_build()) GTEST_SKIP() << "no Windows build given";
  const WithOptions& row = GetParam();
  TempDir tree;
  for (const char* path : kOptionsTree) {
    if (std::string(path) != "Node_Modules/src") fs::create_directories(tree / path);
  }
  const ChildRun run =
      run_row_under_wine(tree.path(), row.args, on_windows(row.replies, false), on_windows(row.out, true),
                         {row.preset.empty() ? "KAV_OPTIONS" : "KAV_OPTIONS=" + row.preset});
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.out, on_windows(row.out, true));
  EXPECT_EQ(run.err, on_windows(row.dialogue, true) + on_windows(row.err, false));
  EXPECT_EQ(run.status, row.status);
}

INSTANTIATE_TEST_SUITE_P(WindowsRows, WindowsOptionRows,
                         ::testing::ValuesIn(rows_for(kOptionRows, Where::windows)),
                         [](const ::testing::TestParamInfo<WithOptions>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kavtest
