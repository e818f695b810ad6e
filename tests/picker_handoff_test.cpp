/*
 * Checks how a picked entry is handed over through a file and how the picker's exit status is
 * turned into a result. write_selection() passes its bytes to a callback and read_selection()
 * takes them back from a string, so no disk is needed. settle_picker_end() joins the two halves:
 * it looks at the status, asks a callback for the file after a pick, and gives the entry or a
 * message.
 */
#include "picker_handoff.h"

#include <gtest/gtest.h>

#include <string>

namespace kav {
namespace {

TEST(Selection, WrittenBetweenQuotesAndReadBackExactly) {
  // Quotes inside an entry are not escaped: the outer pair alone marks its bounds. The NUL entry
  // is given its length, as the literal would otherwise end at the NUL.
  for (const std::string& entry :
       {std::string("a"), std::string("a \"b\" c"), std::string("nul\0in", 6), std::string("caf\xe9\r")}) {
    std::string file;
    ASSERT_TRUE(write_selection(entry, [&](const char* bytes, std::size_t count) {
      file.append(bytes, count);
      return true;
    }));
    EXPECT_EQ(file, "\"" + entry + "\"");
    std::string picked;
    ASSERT_TRUE(read_selection(file, &picked));
    EXPECT_EQ(picked, entry);
  }
}

TEST(Selection, WritingStopsAtTheFirstFailure) {
  int calls = 0;
  EXPECT_FALSE(write_selection("entry", [&](const char*, std::size_t) {
    ++calls;
    return false;
  }));
  EXPECT_EQ(calls, 1);
}

TEST(Selection, WhatIsNoWholeSelectionIsRefused) {
  // The closing quote must be the last byte, so even a line feed after it is refused, and so is a
  // pair of quotes with nothing between.
  for (const char* bytes : {"", "\"", "\"\"", "\"half", "half\"", "plain", "\"a\"\n"}) {
    // A value set beforehand shows that a refusal leaves the output as it was.
    std::string picked = "untouched";
    EXPECT_FALSE(read_selection(bytes, &picked)) << bytes;
    EXPECT_EQ(picked, "untouched");
  }
}

struct End {
  const char* name;
  unsigned long status;
  bool readable;
  std::string file;
  PickerEnd end;
  std::string picked;
  std::string error;
};

void PrintTo(const End& row, std::ostream* out) { *out << row.name; }

// Status 0 still fails unless the file can be read and holds a whole selection. Status 3 fails
// although its file is whole. The largest status is printed as an unsigned decimal, 3221225477,
// where a signed 32-bit number would come out negative.
const End kEnds[] = {
    {"picked", 0, true, "\"deep/er\"", PickerEnd::picked, "deep/er", ""},
    {"given_up", 1, true, "", PickerEnd::nothing, "", ""},
    {"a_pick_without_its_file", 0, false, "", PickerEnd::failed, "", "kav_picker left no selection"},
    {"a_pick_with_an_empty_file", 0, true, "", PickerEnd::failed, "", "kav_picker left no selection"},
    {"a_pick_half_written", 0, true, "\"deep", PickerEnd::failed, "", "kav_picker left no selection"},
    {"another_status", 3, true, "\"deep/er\"", PickerEnd::failed, "", "kav_picker failed with status 3"},
    {"a_signal", 137, true, "", PickerEnd::failed, "", "kav_picker failed with status 137"},
    {"a_windows_exception", 0xC0000005UL, true, "", PickerEnd::failed, "",
     "kav_picker failed with status 3221225477"},
};

class PickerEnds : public ::testing::TestWithParam<End> {};

TEST_P(PickerEnds, AreSettledWithTheirMessage) {
  const End& row = GetParam();
  // Set by the callback, to show whether the file was asked for at all.
  bool read = false;
  std::string picked;
  std::string error;
  const PickerEnd end = settle_picker_end(
      row.status,
      [&](std::string* bytes) {
        read = true;
        *bytes = row.file;
        return row.readable;
      },
      &picked, &error);
  EXPECT_EQ(end, row.end);
  EXPECT_EQ(picked, row.picked);
  EXPECT_EQ(error, row.error);
  EXPECT_EQ(read, row.status == 0) << "the selection file is read after a pick only";
}

INSTANTIATE_TEST_SUITE_P(Table, PickerEnds, ::testing::ValuesIn(kEnds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kav
