#include "control_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kav {
namespace {

TEST(ControlText, C1ControlsByEncoding) {
  struct Case {
    std::string text;
    bool in_utf8;
    bool in_eight_bit;
  };
  const Case cases[] = {
      {"plain", false, false},
      {"", false, false},
      {"\xc2\x80", true, true},
      {"\xc2\x9f", true, true},
      {"\xc2\xa0", false, false},  // no-break space: a character, not a control
      {"\xc2\x7f", false, false},
      {"a\xc2", false, false},                      // cut short at the end
      {"\xc2\xc2\x9b", true, true},                 // after a broken sequence
      {"caf\xc3\xa9", false, false},                // no byte from 0x80 to 0x9f
      {"\xc4\x81", false, true},                    // U+0101: its second byte is one
      {"\x9b", false, true},                        // a lone byte: no character in UTF-8
      {"\xe2\x80\x9b", false, true},                // U+201B: continuation bytes only
      {"\x7f\x1b", false, false},                   // C0 controls are the walk's
      {std::string("a\0\xc2\x85", 4), true, true},  // after a NUL
  };
  for (const Case& c : cases) {
    EXPECT_EQ(holds_c1_control(c.text, true), c.in_utf8) << testing::PrintToString(c.text);
    EXPECT_EQ(holds_c1_control(c.text, false), c.in_eight_bit) << testing::PrintToString(c.text);
  }
}

TEST(ControlText, ControlsShownAsMarks) {
  struct Case {
    std::string text;
    const char* in_utf8;
    const char* in_eight_bit;
  };
  const Case cases[] = {
      {"plain", "plain", "plain"},
      {"a\x1b[2J\tb\x7f", "a?[2J?b?", "a?[2J?b?"},
      {std::string("a\0b", 3), "a?b", "a?b"},
      {"a\xc2\x9b"
       "2J",
       "a?2J", "a\xc2?2J"},  // CSI: one character in UTF-8, a byte in 8 bits
      {"caf\xc3\xa9", "caf\xc3\xa9", "caf\xc3\xa9"},
      {"\xe2\x80\x9b", "\xe2\x80\x9b", "\xe2??"},  // U+201B stays a character in UTF-8
      {"\xc2", "\xc2", "\xc2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(controls_shown(c.text, true), c.in_utf8) << testing::PrintToString(c.text);
    EXPECT_EQ(controls_shown(c.text, false), c.in_eight_bit) << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace kav
