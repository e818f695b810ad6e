// What kav_choose makes of the words people type, on a real tree: a word
// with slashes stands for the names at the end of a path, and a lone word
// that reads as a path (../x, ./x, /x, ., .., ~, ~/x) is entered as cd
// takes it when it leads to a directory, links and all, and searched for
// when it does not. Completion follows the same rules.

#include <gtest/gtest.h>
#include <sys/stat.h>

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

// The tree: the runs start in "here"; "home/u" is the home, "beside" a
// directory next to the start, "file" no directory.
void make_words_tree(const std::string& root) {
  for (const char* path : {"here/crates/bevy_pbr", "here/crates/bevy_ui", "here/x/crates/bevy_pbr",
                           "here/crates/y/bevy_z", "here/tool/bin", "beside/inner", "home/u/sub"}) {
    fs::create_directories(root + "/" + path);
  }
  write_file(root + "/file", "");
}

// "@" in a row's arguments and output stands for the tree's own path.
std::string at_root(const std::string& text, const std::string& root) {
  std::string out;
  for (const char c : text) out += c == '@' ? root : std::string(1, c);
  return out;
}

struct Worded {
  const char* name;
  std::vector<std::string> args;
  std::string replies;
  std::string out;
  std::string dialogue;
  std::string err;
  int status;
};

void PrintTo(const Worded& row, std::ostream* os) { *os << row.name; }

const Worded kWorded[] = {
    // Slashes.
    {"slashes_find_consecutive_names",
     {"crates/bevy_pbr"},
     "1\n",
     "x/crates/bevy_pbr",
     "\n" + page({"crates/bevy_pbr", "x/crates/bevy_pbr"}) + "*",
     "",
     0},
    {"slashes_in_any_case_each_part_a_substring", {"X/CRATES/Bevy_P"}, "", "x/crates/bevy_pbr", "", "", 0},
    {"slashes_need_the_names_next_to_each_other",
     {"crates/bevy_z"},
     "",
     "",
     "",
     "kav: " + kav::no_candidate_message({"crates/bevy_z"}) + "\n",
     1},
    {"slashes_with_an_earlier_word", {"x", "crates/bevy"}, "", "x/crates/bevy_pbr", "", "", 0},
    // Paths, entered as they are typed, without a walk.
    {"a_path_below", {"./crates"}, "", "./crates", "", "", 0},
    {"a_path_beside", {"../beside"}, "", "../beside", "", "", 0},
    {"a_path_up_and_down", {"../here/tool/../tool/bin"}, "", "../here/tool/../tool/bin", "", "", 0},
    {"the_current_directory", {"."}, "", ".", "", "", 0},
    {"the_parent", {".."}, "", "..", "", "", 0},
    {"a_slash_at_the_end_is_none", {"../beside/"}, "", "../beside", "", "", 0},
    {"an_absolute_path", {"@/beside"}, "", "@/beside", "", "", 0},
    {"the_home", {"~"}, "", "@/home/u", "", "", 0},
    {"below_the_home", {"~/sub"}, "", "@/home/u/sub", "", "", 0},
    // A path that leads to no directory is searched for, and said so.
    {"a_path_to_nothing",
     {"../nothing"},
     "",
     "",
     "",
     "kav: " + kav::no_candidate_message({"../nothing"}, true) + "\n",
     1},
    {"a_path_to_a_file",
     {"@/file"},
     "",
     "",
     "",
     "kav: " + kav::no_candidate_message({"@/file"}, true) + "\n",
     1},
    // Not alone, a path is a word with slashes.
    {"a_path_among_words",
     {"..", "bin"},
     "",
     "",
     "",
     "kav: " + kav::no_candidate_message({"..", "bin"}) + "\n",
     1},
    // Completion offers as many names as a word with slashes covers.
    {"completion_with_slashes",
     {"--complete", "100", "crates/bevy"},
     "",
     "crates/bevy_pbr\ncrates/bevy_ui\n",
     "",
     "",
     0},
    // And a path as cd completes it: the directories there, as typed.
    {"completion_of_a_path", {"--complete", "100", "../b"}, "", "../beside/\n", "", "", 0},
    {"completion_of_a_path_below",
     {"--complete", "100", "./crates/bevy_"},
     "",
     "./crates/bevy_pbr/\n./crates/bevy_ui/\n",
     "",
     "",
     0},
    {"completion_below_the_home", {"--complete", "100", "~/"}, "", "~/sub/\n", "", "", 0},
    {"completion_of_the_parent", {"--complete", "100", ".."}, "", "../\n", "", "", 0},
    {"completion_of_an_absolute_path", {"--complete", "100", "@/h"}, "", "@/here/\n@/home/\n", "", "", 0},
    {"completion_of_no_file", {"--complete", "100", "../fil"}, "", "", "", "", 0},
};

class Words : public ::testing::TestWithParam<Worded> {};

TEST_P(Words, Run) {
  const Worded& row = GetParam();
  TempDir root;
  make_words_tree(root.path());
  TempDir tmp;
  ChildSetup setup = choose_setup(root, tmp, {});
  for (const std::string& arg : row.args) setup.command.push_back(at_root(arg, root.path()));
  setup.dir = root / "here";
  setup.environment.push_back("PWD=" + root / "here");
  setup.environment.push_back("HOME=" + root / "home/u");
  setup.input = row.replies;
  const ChildRun run = run_picker(setup);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.out, at_root(row.out, root.path()));
  EXPECT_EQ(run.fd3, row.dialogue);
  EXPECT_EQ(run.err, at_root(row.err, root.path()));
  EXPECT_EQ(run.status, row.status);
  EXPECT_TRUE(empty_directory(tmp.path()));
}

INSTANTIATE_TEST_SUITE_P(Rows, Words, ::testing::ValuesIn(kWorded),
                         [](const auto& info) { return std::string(info.param.name); });

// The identity of the directory `path`, as --identity gives it.
std::string identity_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

// Started through a symbolic link, ".." is the link's parent, as cd takes
// it, not the parent of where the link leads; the identity is that one's,
// for the shell to confirm. Where $PWD does not name the current
// directory, the shell would join the path to another: it gets the whole
// path, from where the current directory really lies.
TEST(Words, APathGoesByTheNamesAsCdTakesThem) {
  TempDir root;
  make_words_tree(root.path());
  fs::create_directory_symlink(root / "here/tool", root / "beside/link");
  TempDir tmp;
  struct Case {
    std::string pwd;
    std::string word;
    std::string out;
  };
  const Case cases[] = {
      {root / "beside/link", "../inner", identity_of(root / "beside/inner") + "\n../inner"},
      {root / "here", "./bin", identity_of(root / "here/tool/bin") + "\n" + root / "here/tool/bin"},
  };
  for (const Case& c : cases) {
    ChildSetup setup = choose_setup(root, tmp, {"--identity", c.word});
    setup.dir = root / "beside/link";
    setup.environment.push_back("PWD=" + c.pwd);
    const ChildRun run = run_picker(setup);
    EXPECT_EQ(run.status, 0) << c.pwd << ": " << run.err;
    EXPECT_EQ(run.out, c.out) << c.pwd;
  }
}

// The same under Wine, where a backslash is a slash too, and a path is
// handed to kav.cmd whole. "Z:" and the tree stand for "@" there.
const Worded kWindowsWorded[] = {
    {"slashes_find_consecutive_names",
     {"crates\\bevy_pbr"},
     "1\n",
     "x/crates/bevy_pbr",
     "\n" + page({"crates/bevy_pbr", "x/crates/bevy_pbr"}) + "*",
     "",
     0},
    {"forward_slashes_too", {"X/CRATES/Bevy_P"}, "", "x/crates/bevy_pbr", "", "", 0},
    {"a_path_beside", {"..\\beside"}, "", "@/beside", "", "", 0},
    {"a_path_with_forward_slashes", {"../here/tool/bin"}, "", "@/here/tool/bin", "", "", 0},
    {"the_parent", {".."}, "", "@", "", "", 0},
    {"completion_of_a_path", {"--complete", "100", "..\\b"}, "", "../beside/\n", "", "", 0},
    {"completion_in_any_case",
     {"--complete", "100", ".\\CRATES\\BEVY_"},
     "",
     "./CRATES/bevy_pbr/\n./CRATES/bevy_ui/\n",
     "",
     "",
     0},
    {"a_path_to_nothing",
     {"..\\nothing"},
     "",
     "",
     "",
     "kav: " + kav::no_candidate_message({"..\\nothing"}, true) + "\n",
     1},
};

class WindowsWords : public ::testing::TestWithParam<Worded> {};

TEST_P(WindowsWords, RunUnderWine) {
  if (!have_windows_build()) GTEST_SKIP() << "no Windows build given";
  const Worded& row = GetParam();
  TempDir root;
  make_words_tree(root.path());
  const std::string drive = "Z:" + root.path();
  const ChildRun run = run_row_under_wine(root / "here", row.args, on_windows(row.replies, false),
                                          on_windows(at_root(row.out, drive), true));
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.out, on_windows(at_root(row.out, drive), true));
  EXPECT_EQ(run.err, on_windows(row.dialogue, true) + on_windows(row.err, false));
  EXPECT_EQ(run.status, row.status);
}

INSTANTIATE_TEST_SUITE_P(WindowsRows, WindowsWords, ::testing::ValuesIn(kWindowsWorded),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kavtest
