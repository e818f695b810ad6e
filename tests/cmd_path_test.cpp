/*
 * Checks which fault, if any, cmd_path_fault finds in a path below a directory whose length is
 * given in UTF-16 units. The table covers names, with short paths and a fixed length above them,
 * so that only the spelling decides. The tests after it do the reverse: harmless letters, with
 * lengths built from kCmdLongestPath to land on the limit or just past it, so they hold if that
 * constant changes.
 */
#include "cmd_path.h"

#include <gtest/gtest.h>

#include <string>

namespace kav {
namespace {

// Plain pointers and an enum keep the row a literal type, which the constexpr table needs.
struct PathCase {
  const char* name;
  const char* path;
  CmdPathFault fault;
};

// Below C:\src\ (7 units), where length plays no part.
constexpr std::size_t kHere = 7;

void PrintTo(const PathCase& row, std::ostream* out) { *out << row.name; }

class CmdPathFaults : public testing::TestWithParam<PathCase> {};

// The path is added to the message because the row's name alone does not show the bytes that were
// judged.
TEST_P(CmdPathFaults, OfPath) {
  EXPECT_EQ(cmd_path_fault(GetParam().path, kHere), GetParam().fault) << GetParam().path;
}

// Only a backslash parts names here; a slash is a reserved character inside one. A device is
// recognised by what precedes the first dot, less blanks: "aux .x" comes down to aux, and
// nul.tar.gz to nul. COM and LPT need exactly one digit, plain or superscript (the bytes c2 b9, c2
// b2, c2 b3), so com10 and com with an acute accent pass. The literal of
// ComWithSuperscriptAndDigit is split because \xb90 would be read as one escape.
constexpr PathCase kPaths[] = {
    // Entered as they are.
    {"PlainName", "trail", CmdPathFault::none},
    {"InnerBlank", "a b", CmdPathFault::none},
    {"InnerDot", "a.b", CmdPathFault::none},
    {"DeviceLikeWithExtensionAbove", "x.d\\y", CmdPathFault::none},
    {"LongerThanCon", "console", CmdPathFault::none},
    {"NulWithUnderscore", "nul_dir", CmdPathFault::none},
    {"ComTen", "com10", CmdPathFault::none},
    {"LptWithoutDigit", "lpt", CmdPathFault::none},
    {"ComWithoutDigit", "com", CmdPathFault::none},
    {"ComWithLetter", "comx", CmdPathFault::none},
    {"ConWithUnderscore", "con_d", CmdPathFault::none},
    {"ConAfterLetter", "xcon", CmdPathFault::none},
    {"ComWithAcuteAccent", "com\xc2\xb4", CmdPathFault::none},
    {"ComWithSuperscriptAndDigit",
     "com\xc2\xb9"
     "0",
     CmdPathFault::none},
    {"LeadingBlank", " lead", CmdPathFault::none},
    {"LeadingDot", ".d", CmdPathFault::none},
    {"ConinWithLetter", "conin$x", CmdPathFault::none},
    {"ConoutWithoutDollar", "conout", CmdPathFault::none},
    {"DollarAlone", "a$b", CmdPathFault::none},
    {"PercentAndCaret", "100%^x", CmdPathFault::none},
    // A dot or a blank at the end of any name.
    {"TrailingDot", "trail.", CmdPathFault::trailing_dot_or_blank},
    {"TrailingBlank", "blank ", CmdPathFault::trailing_dot_or_blank},
    {"TwoTrailingDots", "a..", CmdPathFault::trailing_dot_or_blank},
    {"TrailingDotAbove", "trail.\\below", CmdPathFault::trailing_dot_or_blank},
    {"TrailingBlankBelow", "above\\blank ", CmdPathFault::trailing_dot_or_blank},
    {"DotThenBlankAbove", "a. \\b", CmdPathFault::trailing_dot_or_blank},
    // A character cmd reads as a separator, a drive, a stream or a pattern.
    {"DriveInName", "z:x", CmdPathFault::reserved_character},
    {"AbsolutePathInName", "Z:/tmp/outside", CmdPathFault::reserved_character},
    {"SlashInName", "zb/s", CmdPathFault::reserved_character},
    {"SlashBelow", "above\\zb/s", CmdPathFault::reserved_character},
    {"Star", "a*b", CmdPathFault::reserved_character},
    {"QuestionMark", "a?b", CmdPathFault::reserved_character},
    {"LessThan", "a<b", CmdPathFault::reserved_character},
    {"GreaterThan", "a>b", CmdPathFault::reserved_character},
    {"Bar", "a|b", CmdPathFault::reserved_character},
    {"DoubleQuote", "a\"b", CmdPathFault::reserved_character},
    {"StarAbove", "*\\below", CmdPathFault::reserved_character},
    // Devices, in any case, with an extension, at any depth.
    {"ConUpper", "CON", CmdPathFault::device_name},
    {"ConLower", "con", CmdPathFault::device_name},
    {"PrnMixed", "Prn", CmdPathFault::device_name},
    {"Aux", "aux", CmdPathFault::device_name},
    {"Nul", "NUL", CmdPathFault::device_name},
    {"ConWithExtension", "con.d", CmdPathFault::device_name},
    {"NulWithTwoExtensions", "nul.tar.gz", CmdPathFault::device_name},
    {"AuxBlankBeforeExtension", "aux .x", CmdPathFault::device_name},
    {"ComZero", "COM0", CmdPathFault::device_name},
    {"ComOne", "com1", CmdPathFault::device_name},
    {"ComNineWithExtension", "Com9.txt", CmdPathFault::device_name},
    {"LptZero", "LPT0", CmdPathFault::device_name},
    {"LptFive", "lpt5", CmdPathFault::device_name},
    {"LptNineWithExtension", "LpT9.log", CmdPathFault::device_name},
    {"ComSuperscriptOne", "COM\xc2\xb9", CmdPathFault::device_name},
    {"ComSuperscriptTwo", "com\xc2\xb2", CmdPathFault::device_name},
    {"LptSuperscriptThreeWithExtension", "lpt\xc2\xb3.d", CmdPathFault::device_name},
    {"DeviceBelow", "src\\nul", CmdPathFault::device_name},
    {"DeviceAbove", "con\\src", CmdPathFault::device_name},
    {"ConinUpper", "CONIN$", CmdPathFault::device_name},
    {"ConoutLower", "conout$", CmdPathFault::device_name},
    {"ConinMixedWithExtension", "CoNiN$.txt", CmdPathFault::device_name},
    {"ConoutBlankBeforeEnd", "CONOUT$ .x", CmdPathFault::device_name},
    {"ConinBelow", "src\\conin$", CmdPathFault::device_name},
    // Of one name's faults, the end's is said first, then a character's.
    {"TrailingDotOfDevice", "nul.", CmdPathFault::trailing_dot_or_blank},
    {"TrailingBlankWithStar", "a* ", CmdPathFault::trailing_dot_or_blank},
    {"StarInDeviceExtension", "con.*", CmdPathFault::reserved_character},
};

INSTANTIATE_TEST_SUITE_P(Table, CmdPathFaults, testing::ValuesIn(kPaths),
                         [](const testing::TestParamInfo<PathCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(CmdPathLength, TheLongestPathCdTakesAndOneMore) {
  const std::string here = "C:\\src\\";
  const std::string longest(kCmdLongestPath - here.size(), 'a');
  EXPECT_EQ(cmd_path_fault(longest, here.size()), CmdPathFault::none);
  // One unit more is already too long, so the limit itself is still allowed.
  EXPECT_EQ(cmd_path_fault(longest + "b", here.size()), CmdPathFault::too_long);
  // From a drive root, three units of the whole.
  EXPECT_EQ(cmd_path_fault(std::string(kCmdLongestPath - 3, 'a'), 3), CmdPathFault::none);
  // With 3 units above, a name of kCmdLongestPath - 2 makes a whole of one over the limit.
  EXPECT_EQ(cmd_path_fault(std::string(kCmdLongestPath - 2, 'a'), 3), CmdPathFault::too_long);
}

// Takes text whose bytes and units differ, so that a count of bytes, or of characters, would fail.
TEST(CmdPathLength, CountedInUtf16Units) {
  // é is two bytes and one unit; an emoji four bytes and two units.
  EXPECT_EQ(utf16_units("caf\xc3\xa9"), 4u);
  // Characters beyond U+FFFF take a surrogate pair, hence two units for one emoji.
  EXPECT_EQ(utf16_units("\xf0\x9f\x98\x80"), 2u);
  std::string path;
  // Adds one é for each unit left below the 7 of kHere, so the path ends exactly at the limit in
  // units while holding twice as many bytes. A check that counted bytes would wrongly report it as
  // too long.
  for (std::size_t units = 0; units + 1 <= kCmdLongestPath - kHere; ++units) path += "\xc3\xa9";
  EXPECT_EQ(cmd_path_fault(path, kHere), CmdPathFault::none);
  // The emoji adds two units, which puts the whole at kCmdLongestPath + 2.
  EXPECT_EQ(cmd_path_fault(path + "\xf0\x9f\x98\x80", kHere), CmdPathFault::too_long);
}

}  // namespace
}  // namespace kav
