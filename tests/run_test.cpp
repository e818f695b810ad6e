/*
 * Checks how single replies are judged, then whole picker runs whose list and selection files live
 * in memory. One table feeds judge_reply directly; the other tests hand a MemoryFiles and the
 * typed replies to run_with and look at the status and output. Switches set on the files before
 * the run choose the step that fails, and the same object shows afterwards what the run left
 * behind.
 */
#include "run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "memory_files.h"
#include "picker_text.h"

namespace kav {
namespace {

using kavtest::kHelp;
using kavtest::kMissingList;
using kavtest::kNotWritten;
using kavtest::page;

struct Judged {
  std::string reply;
  int shown_count;
  Verdict::Kind kind;
  int slot;
};

class Judging : public ::testing::TestWithParam<Judged> {};

TEST_P(Judging, Reply) {
  const Judged& row = GetParam();
  const Verdict verdict = judge_reply(row.reply, row.shown_count);
  EXPECT_EQ(verdict.kind, row.kind) << ::testing::PrintToString(row.reply) << " on " << row.shown_count;
  if (row.kind == Verdict::pick) {
    EXPECT_EQ(verdict.slot, row.slot);
  }
}

// A digit picks only below the shown count: with 3 shown, "2" picks slot 2 and "3" gets help. ':'
// and '/' are the ASCII neighbours of '9' and '0', so they catch a digit range that is one too
// wide. The NUL reply is built as a std::string because the literal "\0" would become an empty
// one, which asks for the next page.
INSTANTIATE_TEST_SUITE_P(
    Replies, Judging,
    ::testing::Values(Judged{"", 1, Verdict::next_page, 0}, Judged{"", 10, Verdict::next_page, 0},
                      Judged{"0", 1, Verdict::pick, 0}, Judged{"9", 10, Verdict::pick, 9},
                      Judged{"2", 3, Verdict::pick, 2}, Judged{"3", 3, Verdict::help, 0},
                      Judged{"1", 1, Verdict::help, 0}, Judged{":", 10, Verdict::help, 0},
                      Judged{"/", 10, Verdict::help, 0}, Judged{"q", 4, Verdict::quit, 0},
                      Judged{"Q", 4, Verdict::help, 0}, Judged{"q ", 4, Verdict::help, 0},
                      Judged{"qq", 4, Verdict::help, 0}, Judged{"10", 10, Verdict::help, 0},
                      Judged{"-1", 10, Verdict::help, 0}, Judged{" 1", 10, Verdict::help, 0},
                      Judged{"1\r", 10, Verdict::help, 0}, Judged{std::string(1, '\0'), 10, Verdict::help, 0},
                      Judged{"\x80", 10, Verdict::help, 0}, Judged{"\xb0", 10, Verdict::help, 0},
                      Judged{"\xf1", 10, Verdict::help, 0}, Judged{"\xff", 10, Verdict::help, 0}));

using kavtest::MemoryFiles;

struct Ran {
  int status;
  std::string console;
  std::string errors;
};

Ran run_with(MemoryFiles& files, const std::string& replies) {
  std::istringstream in(replies);
  std::ostringstream console;
  std::ostringstream errors;
  const int status = run(in, console, errors, files.list, files.selection);
  return {status, console.str(), errors.str()};
}

TEST(Run, PickWritesTheQuotedEntryAndClosesBothFiles) {
  MemoryFiles files("one\ntwo\n");
  const Ran ran = run_with(files, "1\n");
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.console, "\n" + page({"one", "two"}) + "*");
  EXPECT_EQ(files.selection.bytes, "\"two\"");
  EXPECT_TRUE(files.list.closed);
  EXPECT_TRUE(files.selection.closed);
  EXPECT_EQ(ran.errors, "");
}

TEST(Run, SelectionIsOpenedAfterTheListAndEvenWhenTheListIsMissing) {
  MemoryFiles files("");
  files.list.opens = false;
  // Old content must be gone even though the run fails, or it could pass for this run's choice.
  files.selection.bytes = "\"stale\"";
  const Ran ran = run_with(files, "0\n");
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.console, "\n" + kMissingList);
  EXPECT_EQ(files.list.opened_at, 1);
  EXPECT_EQ(files.selection.opened_at, 2);
  EXPECT_EQ(files.selection.bytes, "");
}

TEST(Run, EveryEndButAPickWritesNoSelection) {
  // In turn: quit, a next page that two entries do not have, help followed by the end of input,
  // and no input at all.
  for (const char* replies : {"q\n", "\n", "x\n", ""}) {
    MemoryFiles files("a\nb\n");
    const Ran ran = run_with(files, replies);
    EXPECT_EQ(ran.status, 1) << replies;
    EXPECT_EQ(files.selection.bytes, "") << replies;
    EXPECT_FALSE(files.list.closed) << replies;
  }
}

// A pick whose selection does not reach the file whole, at any step: the
// message, status 1, and a selection file with nothing in it.
struct Unwritten {
  const char* name;
  bool opens;
  // Bytes the selection file takes before it is full; npos sets no limit.
  std::size_t room;
  bool close_fails;
};

void PrintTo(const Unwritten& row, std::ostream* out) { *out << row.name; }

class UnwrittenPick : public ::testing::TestWithParam<Unwritten> {};

// Reply 1 picks the longer entry, so a write can be cut inside it: with room 5 only "long would
// fit, and even that must not stay.
TEST_P(UnwrittenPick, IsNotASuccessAndLeavesTheFileEmpty) {
  const Unwritten& row = GetParam();
  MemoryFiles files("a\nlonger entry\n");
  files.selection.opens = row.opens;
  files.selection.room = row.room;
  files.selection.close_fails = row.close_fails;
  const Ran ran = run_with(files, "1\n");
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.console, "\n" + page({"a", "longer entry"}) + "*" + kNotWritten);
  EXPECT_EQ(ran.errors, "");
  EXPECT_EQ(files.selection.bytes, "");
}

// 14 bytes: twelve for the entry and two for the quotes. A room of 13 loses just the closing
// quote, while 14 lets the pick succeed.
const std::size_t kQuoted = std::string("\"longer entry\"").size();

INSTANTIATE_TEST_SUITE_P(Steps, UnwrittenPick,
                         ::testing::Values(Unwritten{"not_opened", false, std::string::npos, false},
                                           Unwritten{"no_room_at_all", true, 0, false},
                                           Unwritten{"room_for_the_first_quote", true, 1, false},
                                           Unwritten{"full_inside_the_entry", true, 5, false},
                                           Unwritten{"full_before_the_last_quote", true, kQuoted - 1, false},
                                           Unwritten{"close_fails", true, std::string::npos, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Run, APickThatJustFitsIsWritten) {
  MemoryFiles files("a\nlonger entry\n");
  files.selection.room = kQuoted;
  EXPECT_EQ(run_with(files, "1\n").status, 0);
  EXPECT_EQ(files.selection.bytes, "\"longer entry\"");
}

// Eleven entries make a page of ten and a page with d10 alone. Help is asked for on both, and the
// last reply, 0, counts from the top of the current page, so it picks d10.
TEST(Run, HelpDoesNotDependOnTheShownCount) {
  MemoryFiles files(kavtest::list_of(kavtest::numbered("d", 0, 10)));
  const Ran ran = run_with(files, "x\n\nx\n0\n");
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.console, "\n" + page(kavtest::numbered("d", 0, 9)) + "*" + kHelp + "*\n" + page({"d10"}) +
                             "*" + kHelp + "*");
  EXPECT_EQ(files.selection.bytes, "\"d10\"");
}

}  // namespace
}  // namespace kav
