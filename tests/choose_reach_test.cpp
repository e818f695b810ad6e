// How far kav_choose reaches on a real tree, and how it gets there: hidden
// directories with -H, symbolic links with -L (each directory once, loops
// and all), what a miss says of them, -1 straight to the first candidate,
// and options anywhere before a "--".

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "child_process.h"
#include "choose_support.h"
#include "messages.h"
#include "picker_text.h"

namespace kavtest {
namespace {

namespace fs = std::filesystem;

// The tree: hidden directories, links to directories (one to a directory
// reached plainly too, one back up, one to the start, one to nothing, one
// to a file), and leaves for a page.
void make_reach_tree(const std::string& root) {
  for (const char* path :
       {".github/workflows", ".hidden/deep/target_h", "real/deep/target", "src/lib", ".only_hidden/zz_x",
        ".quoted/it's x", "leaves/leaf0", "leaves/leaf1", "leaves/leaf2"}) {
    fs::create_directories(root + "/" + path);
  }
  write_file(root + "/a_file", "");
  fs::create_directory_symlink("../real/deep", root + "/src/linked");
  fs::create_directory_symlink("..", root + "/real/deep/up");
  fs::create_directory_symlink(".", root + "/loop");
  fs::create_directory_symlink("nowhere", root + "/dangling");
  fs::create_symlink("a_file", root + "/file_link");
  fs::create_directory_symlink("real", root + "/zz_link");
}

std::string said(const std::string& message) { return "kav: " + message + "\n"; }

struct Reach {
  const char* name;
  std::vector<std::string> args;
  std::string preset;  // KAV_OPTIONS
  std::string out;
  std::string err;
  int status;
  std::string replies = "";
  std::string dialogue = "";
};

void PrintTo(const Reach& row, std::ostream* os) { *os << row.name; }

const Reach kReach[] = {
    // Hidden directories.
    {"hidden_passed_over_and_said_so",
     {"workflows"},
     "",
     "",
     said(kav::no_candidate_message({"workflows"})) +
         said(kav::passed_over_message(kav::PassedOver::hidden, 1, "kav -H workflows")),
     1},
    {"hidden_with_h", {"-H", "workflows"}, "", ".github/workflows", "", 0},
    {"hidden_with_the_long_name", {"--hidden", "target_h"}, "", ".hidden/deep/target_h", "", 0},
    {"a_hidden_name_is_a_candidate", {"-H", "github"}, "", ".github", "", 0},
    {"hidden_from_kav_options", {"workflows"}, "-H", ".github/workflows", "", 0},
    // Links.
    {"a_link_passed_over_and_said_so",
     {"linked"},
     "",
     "",
     said(kav::no_candidate_message({"linked"})) +
         said(kav::passed_over_message(kav::PassedOver::linked, 1, "kav -L linked")),
     1},
    {"a_link_with_l", {"-L", "linked"}, "", "src/linked", "", 0},
    {"a_link_with_the_long_name", {"--follow", "linked"}, "", "src/linked", "", 0},
    // real/deep and src/linked are one directory: its target once, by the
    // path that comes first.
    {"a_directory_reached_twice_is_offered_once", {"-L", "target"}, "", "real/deep/target", "", 0},
    {"a_link_back_up_is_not_gone_round", {"-L", "up"}, "", "real/deep/up", "", 0},
    {"a_link_to_the_start_is_no_candidate",
     {"-L", "loop"},
     "",
     "",
     said(kav::no_candidate_message({"loop"})),
     1},
    {"a_link_to_nothing_leads_nowhere",
     {"-L", "dangling"},
     "",
     "",
     said(kav::no_candidate_message({"dangling"})),
     1},
    {"a_link_to_a_file_leads_nowhere",
     {"-L", "file_link"},
     "",
     "",
     said(kav::no_candidate_message({"file_link"})),
     1},
    // The command to type is written as the calling shell reads it back.
    {"the_command_said_in_fish_words",
     {"--shell", "fish", "it's x"},
     "",
     "",
     said(kav::no_candidate_message({"it's x"})) +
         said(kav::passed_over_message(kav::PassedOver::hidden, 1, "kav -H 'it\\'s x'")),
     1},
    {"the_command_said_in_nushell_words",
     {"--shell", "nu", "it's x"},
     "",
     "",
     said(kav::no_candidate_message({"it's x"})) +
         said(kav::passed_over_message(kav::PassedOver::hidden, 1, "kav -H \"it's x\"")),
     1},
    // Both passed over: each said, with its own command, the options as
    // they were given.
    {"hidden_and_linked_both_said",
     {"zz", "-d", "3"},
     "",
     "",
     said(kav::no_candidate_message({"zz"})) +
         said(kav::passed_over_message(kav::PassedOver::hidden, 1, "kav -H zz -d 3")) +
         said(kav::passed_over_message(kav::PassedOver::linked, 1, "kav -L zz -d 3")),
     1},
    // Completion goes where the search goes: into hidden directories with
    // -H, through links with -L.
    {"completion_passes_links_over", {"--complete", "100", "linke"}, "", "", "", 0},
    {"completion_follows_links_with_l", {"--complete", "100", "-L", "linke"}, "", "linked\n", "", 0},
    {"completion_goes_into_hidden_with_h", {"--complete", "100", "-H", "workfl"}, "", "workflows\n", "", 0},
    // Straight to the first.
    {"first_takes_the_first_with_no_page", {"-1", "leaf"}, "", "leaves/leaf0", "", 0},
    {"first_long_after_the_word", {"leaf", "--first"}, "", "leaves/leaf0", "", 0},
    {"first_finds_nothing",
     {"-1", "nothing_here"},
     "",
     "",
     said(kav::no_candidate_message({"nothing_here"})),
     1},
    // Options anywhere before a "--".
    {"options_after_the_word", {"leaf", "-d", "1"}, "", "", said(kav::no_candidate_message({"leaf"})), 1},
    {"options_between_the_words", {"leaves", "-d", "2", "leaf1"}, "", "leaves/leaf1", "", 0},
    {"after_the_dashes_all_are_words",
     {"leaf", "--", "-d"},
     "",
     "",
     said(kav::no_candidate_message({"leaf", "-d"})),
     1},
    {"several_still_ask",
     {"leaf"},
     "",
     "leaves/leaf2",
     "",
     0,
     "2\n",
     "\n" + page({"leaves/leaf0", "leaves/leaf1", "leaves/leaf2"}) + "*"},
};

class Reaching : public ::testing::TestWithParam<Reach> {};

TEST_P(Reaching, Run) {
  const Reach& row = GetParam();
  TempDir tree;
  make_reach_tree(tree.path());
  TempDir tmp;
  ChildSetup setup = choose_setup(tree, tmp, row.args);
  setup.input = row.replies;
  if (!row.preset.empty()) setup.environment.push_back("KAV_OPTIONS=" + row.preset);
  const ChildRun run = run_picker(setup);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.out, row.out);
  EXPECT_EQ(run.err, row.err);
  EXPECT_EQ(run.fd3, row.dialogue) << "no picker without several candidates";
  EXPECT_EQ(run.status, row.status);
  EXPECT_TRUE(empty_directory(tmp.path()));
}

INSTANTIATE_TEST_SUITE_P(Rows, Reaching, ::testing::ValuesIn(kReach),
                         [](const auto& info) { return std::string(info.param.name); });

// Under Wine, on a tree without links: hidden by a leading dot (the
// attributes are kav_cmd.bats'), -1, and options anywhere.
const Reach kWindowsReach[] = {
    {"hidden_passed_over_and_said_so",
     {"workflows"},
     "",
     "",
     said(kav::no_candidate_message({"workflows"})) +
         said(kav::passed_over_message(kav::PassedOver::hidden, 1, "kav -H workflows")),
     1},
    {"hidden_with_h", {"-H", "workflows"}, "", ".github/workflows", "", 0},
    {"first_takes_the_first_with_no_page", {"leaf", "-1"}, "", "leaves/leaf0", "", 0},
    {"options_between_the_words", {"leaves", "-d", "2", "leaf1"}, "", "leaves/leaf1", "", 0},
};

class WindowsReaching : public ::testing::TestWithParam<Reach> {};

TEST_P(WindowsReaching, RunUnderWine) {
  if (!have_windows_build()) GTEST_SKIP() << "no Windows build given";
  const Reach& row = GetParam();
  TempDir tree;
  for (const char* path : {".github/workflows", "leaves/leaf0", "leaves/leaf1", "leaves/leaf2"}) {
    fs::create_directories(tree / path);
  }
  const ChildRun run = run_under_wine(tree.path(), row.args, on_windows(row.replies, false));
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.out, on_windows(row.out, true));
  EXPECT_EQ(run.err, on_windows(row.err, false));
  EXPECT_EQ(run.status, row.status);
}

INSTANTIATE_TEST_SUITE_P(WindowsRows, WindowsReaching, ::testing::ValuesIn(kWindowsReach),
                         [](const auto& info) { return std::string(info.param.name); });

// Following links, no directory is gone into twice: a link to a tree found
// plainly first, and links round and round, end the walk all the same,
// each directory offered once.
TEST(Reaching, LinksGoRoundNoMore) {
  TempDir tree;
  fs::create_directories(tree / "a/b/c");
  for (const char* link : {"a/b/c/to_a", "a/b/to_a", "a/to_a"})
    fs::create_directory_symlink(tree / "a", tree / link);
  fs::create_directory_symlink(tree / "a/b", tree / "a/b/c/to_b");
  TempDir tmp;
  ChildSetup setup = choose_setup(tree, tmp, {"-L", "b"});
  const ChildRun run = run_picker(setup);
  ASSERT_FALSE(run.timed_out);
  // a/b, and a/b/c/to_b is a/b again: one candidate.
  EXPECT_EQ(run.out, "a/b");
  EXPECT_EQ(run.fd3, "");
  EXPECT_EQ(run.status, 0);
}

}  // namespace
}  // namespace kavtest
