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
  const int status = run(in, console, errors, files);
  return {status, console.str(), errors.str()};
}

TEST(Run, PickWritesTheQuotedEntryAndClosesTheList) {
  MemoryFiles files("one\ntwo\n");
  const Ran ran = run_with(files, "1\n");
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.console, "\n" + page({"one", "two"}) + "*");
  EXPECT_EQ(files.selection(), "\"two\"");
  EXPECT_TRUE(files.list_closed);
  EXPECT_EQ(ran.errors, "");
}

TEST(Run, SelectionIsOpenedAfterTheListAndEvenWhenTheListIsMissing) {
  MemoryFiles files("");
  files.list_opens = false;
  const Ran ran = run_with(files, "0\n");
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.console, "\n" + kMissingList);
  EXPECT_EQ(files.opened_selection_at(), 2);
}

TEST(Run, EveryEndButAPickWritesNoSelection) {
  for (const char* replies : {"q\n", "\n", "x\n", ""}) {
    MemoryFiles files("a\nb\n");
    const Ran ran = run_with(files, replies);
    EXPECT_EQ(ran.status, 1) << replies;
    EXPECT_EQ(files.selection(), "") << replies;
    EXPECT_FALSE(files.list_closed) << replies;
  }
}

TEST(Run, APickThatCannotBeWrittenIsNotASuccess) {
  MemoryFiles unopened("a\n");
  unopened.selection_opens = false;
  Ran ran = run_with(unopened, "0\n");
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.console, "\n" + page({"a"}) + "*" + kNotWritten);

  MemoryFiles unclosed("a\n");
  unclosed.close_fails = true;
  ran = run_with(unclosed, "0\n");
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.console, "\n" + page({"a"}) + "*" + kNotWritten);
  EXPECT_EQ(ran.errors, "");
}

TEST(Run, HelpDoesNotDependOnTheShownCount) {
  MemoryFiles files(kavtest::list_of(kavtest::numbered("d", 0, 10)));
  const Ran ran = run_with(files, "x\n\nx\n0\n");
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.console, "\n" + page(kavtest::numbered("d", 0, 9)) + "*" + kHelp + "*\n" + page({"d10"}) +
                             "*" + kHelp + "*");
  EXPECT_EQ(files.selection(), "\"d10\"");
}

}  // namespace
}  // namespace kav
