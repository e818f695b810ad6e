#include "progress.h"

#include <gtest/gtest.h>

#include <string>

#include "test_clock.h"

namespace kav {
namespace {

using kavtest::ManualClock;

// What reached the terminal, write by write, and its width as the test
// sets it (0: it cannot tell).
class TerminalText : public ProgressSink {
 public:
  void write(std::string_view bytes) override {
    text.append(bytes);
    ++writes;
  }
  int columns() override { return width; }
  std::string text;
  int writes = 0;
  int width = 0;
};

constexpr auto kJustBefore = std::chrono::milliseconds(1);

class ProgressTest : public ::testing::Test {
 protected:
  std::string drawn_after(std::chrono::milliseconds elapsed, long directories, long found) {
    clock.at += elapsed;
    terminal.text.clear();
    progress.update(directories, found);
    return terminal.text;
  }

  ManualClock clock;
  TerminalText terminal;
  Progress progress{clock, terminal, "'src'", 80};
};

TEST_F(ProgressTest, NothingShowsBeforeTheFirstDelayThenOneLine) {
  EXPECT_EQ(drawn_after(Progress::kFirstAfter - kJustBefore, 900, 0), "");
  EXPECT_EQ(drawn_after(kJustBefore, 1000, 0), "\rkav: looking for 'src': 1000 directories read, 0 found");
}

TEST_F(ProgressTest, RedrawnAtMostOnceAPeriod) {
  EXPECT_NE(drawn_after(Progress::kFirstAfter, 10, 0), "");
  EXPECT_EQ(drawn_after(Progress::kEvery - kJustBefore, 20, 1), "");
  EXPECT_EQ(drawn_after(kJustBefore, 30, 1), "\rkav: looking for 'src': 30 directories read, 1 found");
  // Blanks over what the longer line had more ("30 directories").
  EXPECT_EQ(drawn_after(Progress::kEvery, 1, 1), "\rkav: looking for 'src': 1 directory read, 1 found   ");
}

TEST_F(ProgressTest, ClearBlanksOutWhatWasDrawnAndLeavesTheCursorAtTheStart) {
  progress.clear();
  EXPECT_EQ(terminal.writes, 0) << "nothing drawn, nothing to clear";
  const std::string line = drawn_after(Progress::kFirstAfter, 5000, 1);
  terminal.text.clear();
  progress.clear();
  EXPECT_EQ(terminal.text, "\r" + std::string(line.size() - 1, ' ') + "\r");
  terminal.text.clear();
  progress.clear();
  EXPECT_EQ(terminal.text, "") << "cleared once";
  // Drawn again later, from a clean line: no padding for the old one.
  EXPECT_EQ(drawn_after(Progress::kEvery, 7, 1), "\rkav: looking for 'src': 7 directories read, 1 found");
}

struct WidthCase {
  const char* name;
  const char* what;
  int columns;
  const char* line;  // as drawn, after the carriage return
};

const WidthCase kWidthCases[] = {
    {"fits", "'src'", 80, "kav: looking for 'src': 12 directories read, 0 found"},
    {"cut_short_of_the_last_column", "'src'", 21, "kav: looking for 'sr"},
    {"a_character_is_never_split", "'\xC3\xA9\xC3\xA9'", 20, "kav: looking for '"},
    {"control_characters_shown_as_marks", "'a\x1b[2J\tb\x7f'", 80,
     "kav: looking for 'a?[2J?b?': 12 directories read, 0 found"},
    {"a_c1_control_shown_as_a_mark",
     "'a\xc2\x9b"
     "2Jb'",
     80, "kav: looking for 'a?2Jb': 12 directories read, 0 found"},
    {"a_terminal_too_narrow_gets_nothing", "'src'", 1, ""},
};

void PrintTo(const WidthCase& row, std::ostream* out) { *out << row.name; }

class ProgressWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(ProgressWidth, Drawn) {
  const WidthCase& row = GetParam();
  ManualClock clock;
  TerminalText terminal;
  Progress progress(clock, terminal, row.what, row.columns);
  clock.at += Progress::kFirstAfter;
  progress.update(12, 0);
  EXPECT_EQ(terminal.text, *row.line == '\0' ? std::string() : "\r" + std::string(row.line));
  if (row.columns > 1) {
    EXPECT_LT(terminal.text.size(), static_cast<std::size_t>(row.columns) + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressWidth, ::testing::ValuesIn(kWidthCases),
                         [](const auto& info) { return std::string(info.param.name); });

// In an 8-bit character set a C1 control is one byte, and a byte that
// would be one in UTF-8 text is a character of its own.
TEST(Progress, AC1ControlIsAByteInAnEightBitSet) {
  ManualClock clock;
  TerminalText terminal;
  Progress progress(clock, terminal,
                    "'a\x9b"
                    "b\xc3\xa9'",
                    80, false);
  clock.at += Progress::kFirstAfter;
  progress.update(1, 0);
  EXPECT_EQ(terminal.text, "\rkav: looking for 'a?b\xc3\xa9': 1 directory read, 0 found");
}

// What the next drawing writes, due now, with `directories` read, once
// the terminal is `width` wide.
std::string redrawn_at(int width, long directories, ManualClock& clock, TerminalText& terminal,
                       Progress& progress) {
  terminal.width = width;
  terminal.text.clear();
  clock.at += Progress::kEvery + Progress::kFirstAfter;
  progress.update(directories, 0);
  return terminal.text;
}

// The width is measured again at each drawing. A line that still fits is
// drawn over as before; one that a narrower terminal has spread over
// several rows is taken away from its first row down, then the next is
// drawn within the new width.
TEST(Progress, FollowsTheTerminalsWidth) {
  ManualClock clock;
  TerminalText terminal;
  const std::string what = "'" + std::string(48, 'w') + "'";  // a line of 99 columns
  Progress progress(clock, terminal, what, 120);
  const auto drawn_at = [&](int width) { return redrawn_at(width, 1000, clock, terminal, progress); };
  const std::string line = "kav: looking for " + what + ": 1000 directories read, 0 found";
  ASSERT_EQ(line.size(), 99u);
  EXPECT_EQ(drawn_at(0), "\r" + line) << "a terminal that cannot tell keeps its width";
  EXPECT_EQ(drawn_at(100), "\r" + line) << "narrower, and it still fits";
  // Rewrapped into rows of 40, 40 and 19, the cursor on the last.
  EXPECT_EQ(drawn_at(40), "\r\x1b[2A\x1b[J" + line.substr(0, 39));
  // 39 columns in rows of 33 and 6.
  EXPECT_EQ(drawn_at(33), "\r\x1b[1A\x1b[J" + line.substr(0, 32));
  EXPECT_EQ(drawn_at(120), "\r" + line) << "wider: nothing was spread";
  // A line of exactly the new width still stands in one row.
  EXPECT_EQ(drawn_at(99), "\r" + line.substr(0, 98) + " ");
  terminal.width = 50;
  terminal.text.clear();
  progress.clear();
  EXPECT_EQ(terminal.text, "\r\x1b[1A\x1b[J") << "cleared where it was spread";
  EXPECT_EQ(drawn_at(1), "") << "too narrow for anything, and nothing stands";
}

// A terminal on which a character of three bytes or more is wide, as the
// sink tells: the line is blanked out and taken away by the columns it
// fills there, not by its characters.
class WideTerminal : public TerminalText {
 public:
  long columns_of(std::string_view text) override {
    long filled = 0;
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if ((byte & 0xC0) != 0x80) filled += byte >= 0xE0 ? 2 : 1;
    }
    return filled;
  }
};

TEST(Progress, WideCharactersCountByTheColumnsTheyFill) {
  ManualClock clock;
  WideTerminal terminal;
  const std::string wide = "\xe6\x97\xa5";
  const std::string what = "'" + wide + wide + wide + wide + "'";
  Progress progress(clock, terminal, what, 80);
  const auto drawn_at = [&](int width) { return redrawn_at(width, 12, clock, terminal, progress); };
  const std::string line = "kav: looking for " + what + ": 12 directories read, 0 found";
  ASSERT_EQ(terminal.columns_of(line), 57);
  EXPECT_EQ(drawn_at(80), "\r" + line);
  terminal.text.clear();
  progress.clear();
  EXPECT_EQ(terminal.text, "\r" + std::string(57, ' ') + "\r") << "every column blanked";
  EXPECT_EQ(drawn_at(80), "\r" + line);
  // 57 columns in rows of 28, 28 and 1; then what fits in 27 bytes.
  EXPECT_EQ(drawn_at(28), "\r\x1b[2A\x1b[J" + line.substr(0, 27));
}

}  // namespace
}  // namespace kav
