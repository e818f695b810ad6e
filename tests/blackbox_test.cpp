// The picker's whole dialogue as a table: list-file bytes and reply bytes in;
// console bytes, standard-error bytes, exit status and selection-file bytes
// out. Every row runs in a fresh directory, once with no selection file and
// once with a stale selection left by an earlier run.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "picker_text.h"

namespace kavtest {
namespace {

using namespace std::string_literals;

// Where a row's expectations hold: POSIX reads and writes every byte as it
// is; Windows reads the list file and the replies, and writes the console, in
// text mode, so a CR LF there counts as a line feed.
enum class Where { everywhere, posix, windows };

// Fields are filled by position in kRows, so a new one has to go at the end with a default, or
// every row must change.
struct Row {
  // Also becomes the test's name, so it must be unique in the table and hold only letters, digits
  // and underscores.
  const char* name;
  std::optional<std::string> list;  // nullopt: no list file at all
  // Given to the picker whole, as a file, so end of input follows the last byte. A row with a NUL
  // inside needs the `s` suffix: without it "\0\n0\n" would turn into an empty string.
  std::string replies;
  std::string console;
  int status;
  // Quotes included. Empty means that the file exists with nothing in it, not that it is missing.
  std::string selection;
  Where where = Where::everywhere;
  // No row in kRows sets this, so each expects nothing on standard error; even the message for a
  // missing list is part of `console`.
  std::string errors = "";
};

// Rows print as their names in test listings.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// One exactly full page, its last entry, d09, picked with 9. Must stay above kRows, as must
// kTwentyFive: objects at namespace scope that need dynamic initialization are set up from top to
// bottom within a source file, and the rows are built from both.
const std::vector<std::string> kTen = numbered("d", 0, 9);
const std::vector<std::string> kTwentyFive = numbered("e", 0, 24);

// How a console string is built: a line feed, the page, and `*` for the prompt; a refused reply
// adds the help and a new `*` but not the page again, and an empty one a line feed and the next
// page, if there is one. With a, b, c and the replies 3 and 2, the 3 is past the page and gets
// help, then 2 picks c with status 0. A hex escape takes in all hex digits after it, so "a\x1a"
// "b" is split to keep the b a letter.
const Row kRows[] = {
    {"missing_list_file", std::nullopt, "0\n", "\n" + kMissingList, 1, ""},
    {"empty_list_file", "", "0\n", "\n", 1, ""},
    {"first_line_empty_hides_the_rest", "\nalpha\nbeta\n", "0\n", "\n", 1, ""},
    {"pick_the_only_entry", "alpha\n", "0\n", "\n" + page({"alpha"}) + "*", 0, "\"alpha\""},
    {"pick_the_third_entry", "a\nb\nc\n", "2\n", "\n" + page({"a", "b", "c"}) + "*", 0, "\"c\""},
    {"digit_past_the_page_gets_help", "a\nb\nc\n", "3\n2\n", "\n" + page({"a", "b", "c"}) + "*" + kHelp + "*",
     0, "\"c\""},
    {"q_gives_up", "a\nb\n", "q\n", "\n" + page({"a", "b"}) + "*", 1, ""},
    {"q_on_a_later_page", list_of(kTwentyFive), "\nq\n",
     "\n" + page(numbered("e", 0, 9)) + "*\n" + page(numbered("e", 10, 19)) + "*", 1, ""},
    {"upper_case_q_gets_help", "a\n", "Q\nq\n", "\n" + page({"a"}) + "*" + kHelp + "*", 1, ""},
    {"q_and_blank_gets_help", "a\n", "q \nq\n", "\n" + page({"a"}) + "*" + kHelp + "*", 1, ""},
    {"two_qs_get_help", "a\n", "qq\nq\n", "\n" + page({"a"}) + "*" + kHelp + "*", 1, ""},
    {"several_bytes_get_help", "a\nb\n", "10\n-1\n 1\n1 \n\t1\n1\n",
     "\n" + page({"a", "b"}) + "*" + kHelp + "*" + kHelp + "*" + kHelp + "*" + kHelp + "*" + kHelp + "*", 0,
     "\"b\""},
    {"bytes_of_128_and_more_get_help", "a\n", "\xb0\n\xff\n\x80\n0\n",
     "\n" + page({"a"}) + "*" + kHelp + "*" + kHelp + "*" + kHelp + "*", 0, "\"a\""},
    {"bytes_next_to_the_digits_get_help", list_of(kTen), "/\n:\n9\n",
     "\n" + page(kTen) + "*" + kHelp + "*" + kHelp + "*", 0, "\"d09\""},
    {"nul_reply_gets_help", "a\n", "\0\n0\n"s, "\n" + page({"a"}) + "*" + kHelp + "*", 0, "\"a\""},
    {"carriage_return_makes_a_reply_of_two_bytes", "a\n", "0\r\n0\n", "\n" + page({"a"}) + "*" + kHelp + "*",
     0, "\"a\"", Where::posix},
    {"last_reply_without_line_feed_is_judged", "a\nb\n", "1", "\n" + page({"a", "b"}) + "*", 0, "\"b\""},
    {"no_replies_at_all_turns_every_page", list_of(kTwentyFive), "",
     "\n" + page(numbered("e", 0, 9)) + "*\n" + page(numbered("e", 10, 19)) + "*\n" +
         page(numbered("e", 20, 24)) + "*",
     1, ""},
    {"help_once_for_a_last_reply_without_line_feed", "a\nb\nc\n", "7",
     "\n" + page({"a", "b", "c"}) + "*" + kHelp + "*", 1, ""},
    {"empty_reply_on_a_short_last_page_ends", "a\nb\n", "\n", "\n" + page({"a", "b"}) + "*", 1, ""},
    {"ten_entries_then_empty_reply_finds_no_next_page", list_of(kTen), "\n", "\n" + page(kTen) + "*\n", 1,
     ""},
    {"unterminated_tenth_entry_leaves_the_list_open", list_of(numbered("d", 0, 8)) + "d09", "\n",
     "\n" + page(kTen) + "*\n", 1, ""},
    {"unterminated_tenth_entry_can_be_picked", list_of(numbered("d", 0, 8)) + "d09", "9\n",
     "\n" + page(kTen) + "*", 0, "\"d09\""},
    {"unterminated_last_entry_on_a_short_page", "a\nb", "1\n", "\n" + page({"a", "b"}) + "*", 0, "\"b\""},
    {"eleventh_entry_on_the_second_page", list_of(numbered("d", 0, 10)), "\n0\n",
     "\n" + page(kTen) + "*\n" + page({"d10"}) + "*", 0, "\"d10\""},
    {"digit_past_a_one_entry_page", list_of(numbered("d", 0, 10)), "\n1\n\n",
     "\n" + page(kTen) + "*\n" + page({"d10"}) + "*" + kHelp + "*", 1, ""},
    {"empty_line_ends_a_page", "A\nB\n\nC\n", "\n0\n", "\n" + page({"A", "B"}) + "*\n" + page({"C"}) + "*", 0,
     "\"C\""},
    {"two_empty_lines_end_the_list", "A\nB\n\n\nC\n", "\n0\n", "\n" + page({"A", "B"}) + "*\n", 1, ""},
    {"empty_line_after_ten_entries_is_consumed", list_of(kTen) + "\nX\n", "\n0\n", "\n" + page(kTen) + "*\n",
     1, ""},
    {"entries_keep_every_byte", " two  blanks \n\"quoted\" dir\ntab\there\n\xc3\xa9t\xe9\xff\nnul\0inside\n"s,
     "4\n",
     "\n" + page({" two  blanks ", "\"quoted\" dir", "tab\there", "\xc3\xa9t\xe9\xff", "nul\0inside"s}) + "*",
     0, "\"nul\0inside\""s},
    {"blanks_stay_inside_the_quotes", " two  blanks \n", "0\n", "\n" + page({" two  blanks "}) + "*", 0,
     "\" two  blanks \""},
    {"quote_inside_is_not_escaped", "a\"b\n", "0\n", "\n" + page({"a\"b"}) + "*", 0, "\"a\"b\""},
    {"carriage_return_belongs_to_the_entry", "win\r\nlone\rcr\n", "0\n",
     "\n" + page({"win\r", "lone\rcr"}) + "*", 0, "\"win\r\"", Where::posix},
    {"entry_of_one_carriage_return_is_not_empty", "\r\n", "0\n", "\n" + page({"\r"}) + "*", 0, "\"\r\"",
     Where::posix},
    // On Windows a CR LF ends an entry or a reply like a line feed; a lone
    // carriage return is still part of it.
    {"crlf_ends_an_entry_on_windows", "win\r\nlone\rcr\r\n", "1\n", "\n" + page({"win", "lone\rcr"}) + "*", 0,
     "\"lone\rcr\"", Where::windows},
    {"crlf_ends_a_reply_on_windows", "a\r\nb\r\n", "1\r\n", "\n" + page({"a", "b"}) + "*", 0, "\"b\"",
     Where::windows},
    {"crlf_empty_line_ends_a_page_on_windows", "A\r\nB\r\n\r\nC\r\n", "\r\nq 0\r\n0\r\n",
     "\n" + page({"A", "B"}) + "*\n" + page({"C"}) + "*" + kHelp + "*", 0, "\"C\"", Where::windows},
    {"crlf_alone_is_an_empty_line_on_windows", "\r\nA\r\n", "0\r\n", "\n", 1, "", Where::windows},
    // Text mode on Windows also ends a file at a Ctrl-Z.
    {"ctrl_z_ends_the_list_on_windows",
     "a\x1a"
     "b\nc\n",
     "\n", "\n" + page({"a"}) + "*", 1, "", Where::windows},
    {"ctrl_z_is_an_ordinary_byte_on_posix",
     "a\x1a"
     "b\nc\n",
     "0\n",
     "\n" +
         page({"a\x1a"
               "b",
               "c"}) +
         "*",
     0,
     "\"a\x1a"
     "b\"",
     Where::posix},
    {"crlf_list_without_final_line_end_on_windows", "A\r\nB", "1\r\n", "\n" + page({"A", "B"}) + "*", 0,
     "\"B\"", Where::windows},
    {"eleven_bytes_make_thirteen", "abcdefghijk\n", "0\n", "\n" + page({"abcdefghijk"}) + "*", 0,
     "\"abcdefghijk\""},
    {"invalid_then_quit", "a\n", "x\nq\n", "\n" + page({"a"}) + "*" + kHelp + "*", 1, ""},
};

class Dialogue : public ::testing::TestWithParam<Row> {};

// Returns void because GTEST_SKIP and ASSERT_FALSE leave by a plain return. That ends this
// function only, so a caller must not rely on anything it does after the call.
void check_row(const Row& row, bool stale_selection) {
  // Picks the platform that is not under test and skips rows meant for it. With the Windows picker
  // that is Where::posix; a row marked everywhere equals neither and runs on both.
  if (row.where == (windows_picker() ? Where::posix : Where::windows)) {
    GTEST_SKIP() << "a row for the other platform";
  }
  TempDir work;
  if (row.list) write_file(work / "kav_dirs_found.txt", *row.list);
  // A picker that left the old file alone would fail the comparison below, and so would one that
  // only overwrote its start with a selection shorter than these 14 bytes.
  if (stale_selection) write_file(work / "kav_dir_selected.txt", "\"stale/choice\"");

  ChildSetup setup;
  setup.dir = work.path();
  setup.input = row.replies;
  const ChildRun run = run_picker(setup);

  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.out, as_written(row.console));
  // Not passed through as_written: a Windows row that expects text here has to spell out its own
  // line ends.
  EXPECT_EQ(run.err, row.errors);
  EXPECT_EQ(run.status, row.status);
  // read_file gives an empty string both for an empty file and for a missing one; `found` tells
  // them apart when a row expects no selection.
  bool found = false;
  EXPECT_EQ(read_file(work / "kav_dir_selected.txt", &found), row.selection);
  EXPECT_TRUE(found) << "the selection file is created on every run";
  if (row.list) {
    EXPECT_EQ(read_file(work / "kav_dirs_found.txt"), *row.list) << "the list file is never changed";
  }
}

TEST_P(Dialogue, WithoutSelectionFile) { check_row(GetParam(), false); }
TEST_P(Dialogue, WithStaleSelection) { check_row(GetParam(), true); }

// Names come out as Rows/Dialogue.WithStaleSelection/pick_the_only_entry; without the lambda the
// last part would be an index.
INSTANTIATE_TEST_SUITE_P(Rows, Dialogue, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.name);
                         });

TEST(Arguments, AreIgnored) {
  TempDir work;
  write_file(work / "kav_dirs_found.txt", "a\nb\n");
  ChildSetup setup;
  setup.dir = work.path();
  setup.input = "1\n";
  // Put after the picker command. If the picker acted on one of them, the page, the status or the
  // pick of b checked below could differ.
  setup.extra_args = {"--help", "-q", "kav_dirs_found.txt"};
  const ChildRun run = run_picker(setup);
  EXPECT_EQ(run.out, as_written("\n" + page({"a", "b"}) + "*"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(read_file(work / "kav_dir_selected.txt"), "\"b\"");
}

}  // namespace
}  // namespace kavtest
