// kav_choose with its replies typed at a terminal: the terminal's end
// (Ctrl-D) leaves like q, whatever page is shown, while every other reply
// means what it means to the picker; replies from a pipe keep the picker's
// own meaning of their end, an empty reply each time.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "child_process.h"
#include "choose_support.h"
#include "picker_handoff.h"
#include "picker_text.h"

namespace kavtest {
namespace {

namespace fs = std::filesystem;

// What stands for the terminal's end in a row's replies.
constexpr char kEnd = '\x04';

// The tree: a first page of leaves and a second one of five.
constexpr int kLeaves = kav::kPageSize + 5;

std::string first_page() { return page(numbered("leaf", 0, kav::kPageSize - 1)); }
std::string second_page() { return page(numbered("leaf", kav::kPageSize, kLeaves - 1)); }

struct Typed {
  const char* name;
  std::vector<std::string> replies;  // each typed once the next prompt is shown; kEnd: Ctrl-D
  std::string dialogue;              // all that the picker's side showed
  int status;
  std::string out;
};

// Echo is off, as the user's own typing is not what is checked: what the
// picker shows and the line end kav_choose gives a Ctrl-D, which echoes
// none.
const std::vector<Typed> kTyped = {
    {"ctrl_d_leaves_at_the_first_page", {std::string(1, kEnd)}, "\n" + first_page() + "*\n", 1, ""},
    {"ctrl_d_leaves_at_a_later_page",
     {"\n", std::string(1, kEnd)},
     "\n" + first_page() + "*\n" + second_page() + "*\n",
     1,
     ""},
    {"ctrl_d_after_the_help_text",
     {"x\n", std::string(1, kEnd)},
     "\n" + first_page() + "*" + kHelp + "*\n",
     1,
     ""},
    // The first Ctrl-D hands on the 3 unfinished, the second is the end:
    // the line is dropped, and nothing is picked.
    {"a_line_left_unfinished_is_dropped", {"3" + std::string(2, kEnd)}, "\n" + first_page() + "*\n", 1, ""},
    {"a_digit_still_picks", {"3\n"}, "\n" + first_page() + "*", 0, "leaf03"},
    {"q_still_leaves", {"q\n"}, "\n" + first_page() + "*", 1, ""},
    {"the_last_page_still_ends_it", {"\n", "\n"}, "\n" + first_page() + "*\n" + second_page() + "*", 1, ""},
};

void PrintTo(const Typed& row, std::ostream* os) { *os << row.name; }

class AtATerminal : public ::testing::TestWithParam<Typed> {};

TEST_P(AtATerminal, Reply) {
  const Typed& row = GetParam();
  TempDir tree;
  for (int leaf = 0; leaf < kLeaves; ++leaf) fs::create_directories(tree / numbered("leaf", leaf, leaf)[0]);
  TempDir tmp;
  Terminal terminal;
  ChildSetup setup = choose_setup(tree, tmp, {"leaf"});
  setup.stdin_fd = terminal.far_end();
  const StartedChild child = start_child(setup);
  std::string shown;
  for (std::string reply : row.replies) {
    shown += read_until(child.fd3, "*", 10);
    for (char& byte : reply) {
      if (byte == kEnd) byte = terminal.end_of_input();
    }
    terminal.type(reply);
  }
  const ChildRun ended = wait_child(child.pid, 10);
  for (std::string more; !(more = read_until(child.fd3, "\x01", 1)).empty();) shown += more;
  EXPECT_FALSE(ended.timed_out);
  EXPECT_EQ(ended.status, row.status);
  EXPECT_EQ(shown, row.dialogue);
  EXPECT_EQ(read_until(child.out, "\x01", 1), row.out);
  EXPECT_TRUE(empty_directory(tmp.path()));
  for (const int fd : {child.to_child, child.out, child.err, child.fd3}) ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Rows, AtATerminal, ::testing::ValuesIn(kTyped),
                         [](const auto& info) { return std::string(info.param.name); });

// Replies from a pipe: its end is an empty reply each time, so the pages
// turn to the end of the list, as they always have.
TEST(FromAPipe, ItsEndTurnsEveryPage) {
  TempDir tree;
  for (int leaf = 0; leaf < kLeaves; ++leaf) fs::create_directories(tree / numbered("leaf", leaf, leaf)[0]);
  TempDir tmp;
  ChildSetup setup = choose_setup(tree, tmp, {"leaf"});
  setup.input = "";
  const ChildRun run = run_picker(setup);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.fd3, "\n" + first_page() + "*\n" + second_page() + "*");
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(empty_directory(tmp.path()));
}

}  // namespace
}  // namespace kavtest
