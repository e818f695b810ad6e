/*
 * Runs CodePageWriter with a small conversion of the test's own, so the results don't depend on
 * the code pages a machine has. The table test writes one path per row and checks either the text
 * written or the reason it was left out. The conversion notes the code page it was asked for in
 * the shared asked_for, which the test reads after the write. Two tests beside the table check the
 * length limit at its edge and how joined_units counts a directory.
 */
#include "code_page_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "cmd_path.h"

namespace kav {
namespace {

// A code page of ASCII alone, as the conversion says; the code page's
// number is passed through to it.
unsigned asked_for = 0;
bool ascii_only(unsigned code_page, std::string_view utf8, std::string& out) {
  asked_for = code_page;
  for (const char c : utf8) {
    // Where char is signed, 0xc3 is negative and would pass as below 0x80 without the cast.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  out.assign(utf8);
  return true;
}

constexpr unsigned kCodePage = 1252;
// Below C:\src\ (7 units).
constexpr std::size_t kHere = 7;

struct Candidate {
  const char* name;
  const char* path;
  bool delayed_expansion;
  bool written;
  LeftOut why;  // when not written
};

void PrintTo(const Candidate& row, std::ostream* out) { *out << row.name; }

class CodePageWriting : public testing::TestWithParam<Candidate> {};

TEST_P(CodePageWriting, WritesOrSaysWhyNot) {
  const Candidate& row = GetParam();
  CodePageWriter writer(kCodePage, ascii_only, row.delayed_expansion, kHere);
  std::string out = "stale";
  // No row expects control_character, so a refusal that sets no reason fails the check below.
  LeftOut why = LeftOut::control_character;
  ASSERT_EQ(writer.write(row.path, out, &why), row.written) << row.path;
  if (row.written) {
    EXPECT_EQ(out, row.path);
    EXPECT_EQ(asked_for, kCodePage);
  } else {
    EXPECT_EQ(why, row.why);
  }
}

const Candidate kCandidates[] = {
    {"Plain", "src\\lib", false, true, LeftOut::not_enterable},
    {"BangWithExpansionOff", "dir!old!", false, true, LeftOut::not_enterable},
    {"BangWithExpansionOn", "dir!old!", true, false, LeftOut::bang},
    {"OutsideTheCodePage", "caf\xc3\xa9", false, false, LeftOut::outside_code_page},
    {"DeviceName", "src\\nul", false, false, LeftOut::not_enterable},
    {"ReservedCharacter", "a*b", false, false, LeftOut::not_enterable},
    // What cmd cannot enter is said before the !, and the ! before the
    // code page.
    {"DeviceAndBang", "con\\dir!", true, false, LeftOut::not_enterable},
    {"BangOutsideTheCodePage", "caf\xc3\xa9!", true, false, LeftOut::bang},
};

INSTANTIATE_TEST_SUITE_P(Table, CodePageWriting, testing::ValuesIn(kCandidates),
                         [](const testing::TestParamInfo<Candidate>& info) {
                           return std::string(info.param.name);
                         });

TEST(CodePageWriting, TheLengthCountsFromTheCurrentDirectory) {
  CodePageWriter writer(kCodePage, ascii_only, false, kHere);
  std::string out;
  LeftOut why = LeftOut::control_character;
  // With 7 units taken by the directory, a path of kCmdLongestPath - 7 just fits, and one unit
  // more does not.
  EXPECT_TRUE(writer.write(std::string(kCmdLongestPath - kHere, 'a'), out, &why));
  EXPECT_FALSE(writer.write(std::string(kCmdLongestPath - kHere + 1, 'a'), out, &why));
  EXPECT_EQ(why, LeftOut::not_enterable);
}

TEST(JoinedUnits, ABackslashUnlessARoot) {
  EXPECT_EQ(joined_units(L"C:\\src"), 7u);
  EXPECT_EQ(joined_units(L"C:\\"), 3u);
  EXPECT_EQ(joined_units(L"\\\\host\\share\\"), 13u);
  EXPECT_EQ(joined_units(L""), 1u);
}

}  // namespace
}  // namespace kav
