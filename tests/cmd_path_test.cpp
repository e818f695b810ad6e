#include "cmd_path.h"

#include <gtest/gtest.h>

#include <string>

namespace kav {
namespace {

struct PathCase {
  const char* path;
  CmdPathFault fault;
};

// Below C:\src\ (7 units), where length plays no part.
constexpr std::size_t kHere = 7;

class CmdPathFaults : public testing::TestWithParam<PathCase> {};

TEST_P(CmdPathFaults, OfPath) {
  EXPECT_EQ(cmd_path_fault(GetParam().path, kHere), GetParam().fault) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CmdPathFaults,
    testing::Values(
        // Entered as they are.
        PathCase{"trail", CmdPathFault::none}, PathCase{"a b", CmdPathFault::none},
        PathCase{"a.b", CmdPathFault::none}, PathCase{"x.d\\y", CmdPathFault::none},
        PathCase{"console", CmdPathFault::none}, PathCase{"nul_dir", CmdPathFault::none},
        PathCase{"com10", CmdPathFault::none}, PathCase{"lpt", CmdPathFault::none},
        PathCase{"com", CmdPathFault::none}, PathCase{"comx", CmdPathFault::none},
        PathCase{"con_d", CmdPathFault::none}, PathCase{"xcon", CmdPathFault::none},
        PathCase{"com\xc2\xb4", CmdPathFault::none},  // an acute accent, no superscript
        PathCase{"com\xc2\xb9"
                 "0",
                 CmdPathFault::none},
        PathCase{" lead", CmdPathFault::none}, PathCase{".d", CmdPathFault::none},
        // A dot or a blank at the end of any name.
        PathCase{"trail.", CmdPathFault::trailing_dot_or_blank},
        PathCase{"blank ", CmdPathFault::trailing_dot_or_blank},
        PathCase{"a..", CmdPathFault::trailing_dot_or_blank},
        PathCase{"trail.\\below", CmdPathFault::trailing_dot_or_blank},
        PathCase{"above\\blank ", CmdPathFault::trailing_dot_or_blank},
        PathCase{"a. \\b", CmdPathFault::trailing_dot_or_blank},
        // Devices, in any case, with an extension, at any depth.
        PathCase{"CON", CmdPathFault::device_name}, PathCase{"con", CmdPathFault::device_name},
        PathCase{"Prn", CmdPathFault::device_name}, PathCase{"aux", CmdPathFault::device_name},
        PathCase{"NUL", CmdPathFault::device_name}, PathCase{"con.d", CmdPathFault::device_name},
        PathCase{"nul.tar.gz", CmdPathFault::device_name}, PathCase{"aux .x", CmdPathFault::device_name},
        PathCase{"COM0", CmdPathFault::device_name}, PathCase{"com1", CmdPathFault::device_name},
        PathCase{"Com9.txt", CmdPathFault::device_name}, PathCase{"LPT0", CmdPathFault::device_name},
        PathCase{"lpt5", CmdPathFault::device_name}, PathCase{"LpT9.log", CmdPathFault::device_name},
        PathCase{"COM\xc2\xb9", CmdPathFault::device_name},
        PathCase{"com\xc2\xb2", CmdPathFault::device_name},
        PathCase{"lpt\xc2\xb3.d", CmdPathFault::device_name}, PathCase{"src\\nul", CmdPathFault::device_name},
        PathCase{"con\\src", CmdPathFault::device_name},
        // The name's fault is said before the device's.
        PathCase{"nul.", CmdPathFault::trailing_dot_or_blank}));

TEST(CmdPathLength, TheLongestPathCdTakesAndOneMore) {
  const std::string here = "C:\\src\\";
  const std::string longest(kCmdLongestPath - here.size(), 'a');
  EXPECT_EQ(cmd_path_fault(longest, here.size()), CmdPathFault::none);
  EXPECT_EQ(cmd_path_fault(longest + "b", here.size()), CmdPathFault::too_long);
  // From a drive root, three units of the whole.
  EXPECT_EQ(cmd_path_fault(std::string(kCmdLongestPath - 3, 'a'), 3), CmdPathFault::none);
  EXPECT_EQ(cmd_path_fault(std::string(kCmdLongestPath - 2, 'a'), 3), CmdPathFault::too_long);
}

TEST(CmdPathLength, CountedInUtf16Units) {
  // é is two bytes and one unit; an emoji four bytes and two units.
  EXPECT_EQ(utf16_units("caf\xc3\xa9"), 4u);
  EXPECT_EQ(utf16_units("\xf0\x9f\x98\x80"), 2u);
  std::string path;
  for (std::size_t units = 0; units + 1 <= kCmdLongestPath - kHere; ++units) path += "\xc3\xa9";
  EXPECT_EQ(cmd_path_fault(path, kHere), CmdPathFault::none);
  EXPECT_EQ(cmd_path_fault(path + "\xf0\x9f\x98\x80", kHere), CmdPathFault::too_long);
}

}  // namespace
}  // namespace kav
