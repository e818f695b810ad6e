/*
 * Checks how a path is judged and written as text for the shell that will read it. The rule of a
 * ShellText decides whether a path is taken and, if not, why; ShellTextWriter applies that rule
 * before a platform's own writer gets the path. The last test covers the step before, where the
 * command line's shell name picks the ShellText.
 */
#include "shell_text.h"

#include <gtest/gtest.h>

#include <string>

#include "command_line.h"

namespace kav {
namespace {

TEST(ShellText, Utf8IsTextAndNothingElse) {
  struct Case {
    const char* bytes;
    bool utf8;
  };
  // The surrogate row decodes to 0xD000 + 0x800 = U+D800, and f4 90 80 80 to 0x100000 + 0x10000 =
  // 0x110000, one past the last code point. A hex escape swallows the hex digits after it, so a
  // letter placed there must lie outside a to f, like the x in "\xc3x".
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"caf\xc3\xa9", true},        // é
      {"\xe2\x80\x99", true},       // ’
      {"\xf0\x9f\x98\x80", true},   // U+1F600
      {"\xf4\x8f\xbf\xbf", true},   // U+10FFFF, the last
      {"caf\xe9", false},           // Latin-1's é
      {"\xc3", false},              // cut short at the end
      {"\xe2\x80", false},          // cut short at the end
      {"\xc3x", false},             // a lead without its follower
      {"\x80", false},              // a follower alone
      {"\xc0\xaf", false},          // an overlong /
      {"\xe0\x80\xaf", false},      // an overlong /
      {"\xf0\x80\x80\xaf", false},  // an overlong /
      {"\xed\xa0\x80", false},      // a surrogate (U+D800)
      {"\xf4\x90\x80\x80", false},  // past U+10FFFF
      {"\xf5\x80\x80\x80", false},  // past U+10FFFF
      {"\xff", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_utf8(c.bytes), c.utf8) << c.bytes;
}

TEST(ShellText, EachShellLeavesOutWhatItCannotTake) {
  struct Case {
    ShellText text;
    char separator;
    const char* path;
    bool takes;
    LeftOut why;
  };
  // The separator decides about a backslash for pwsh: with '/' it is part of a name and refused,
  // with '\\' it only divides names and a\b is taken.
  const Case cases[] = {
      {ShellText::bytes, '/', "caf\xe9/a*b?c\\d", true, {}},
      {ShellText::utf8, '/', "caf\xc3\xa9/a*b?c\\d", true, {}},
      {ShellText::utf8, '/', "ok/caf\xe9", false, LeftOut::not_utf8},
      {ShellText::pwsh, '/', "caf\xc3\xa9/[x]/$(y)", true, {}},
      {ShellText::pwsh, '/', "caf\xe9", false, LeftOut::not_utf8},
      {ShellText::pwsh, '/', "a/*", false, LeftOut::pwsh_wildcard},
      {ShellText::pwsh, '/', "q?", false, LeftOut::pwsh_wildcard},
      {ShellText::pwsh, '/', "back\\slash", false, LeftOut::pwsh_wildcard},
      // On Windows \ is the separator, and no name holds * or ?.
      {ShellText::pwsh, '\\', "a\\b", true, {}},
  };
  for (const Case& c : cases) {
    LeftOut why{};
    EXPECT_EQ(shell_takes(c.text, c.separator, c.path, &why), c.takes) << c.path;
    // A taken path has no reason, so the {} in its row is not compared.
    if (!c.takes) {
      EXPECT_EQ(why, c.why) << c.path;
    }
  }
}

// Stands for a platform's own writer: leaves out what holds a '#'.
class HashWriter : public PathWriter {
 public:
  bool write(std::string_view path, std::string& out, LeftOut* why) override {
    if (path.find('#') != std::string_view::npos) {
      *why = LeftOut::outside_code_page;
      return false;
    }
    // The brackets show that this writer ran. The result replaces what out held, so the tests can
    // reuse one string.
    out = "<" + std::string(path) + ">";
    return true;
  }
};

TEST(ShellText, TheWriterLeavesOutFirstThenHandsOnToThePlatformsOwn) {
  HashWriter platform;
  ShellTextWriter alone(ShellText::pwsh, '/', nullptr);
  ShellTextWriter with_platform(ShellText::pwsh, '/', &platform);
  std::string out;
  LeftOut why{};
  EXPECT_TRUE(alone.write("a b", out, &why));
  EXPECT_EQ(out, "a b");
  EXPECT_TRUE(with_platform.write("a b", out, &why));
  EXPECT_EQ(out, "<a b>");
  // Both rules refuse a#*, one for the *, the other for the #. The reason pwsh_wildcard proves
  // that the shell's rule is asked first.
  EXPECT_FALSE(with_platform.write("a#*", out, &why));
  EXPECT_EQ(why, LeftOut::pwsh_wildcard);
  EXPECT_FALSE(with_platform.write("a#", out, &why));
  EXPECT_EQ(why, LeftOut::outside_code_page);
}

TEST(ShellText, TheCallingShellIsNamedBeforeTheWords) {
  struct Case {
    // Needs at least one entry: the failure messages read arguments[0] and back().
    std::vector<std::string> arguments;
    ShellText text;
    CommandLine::Action action;
    std::vector<std::string> words;
  };
  // Without --shell the text is bytes, as for bash. An option's value is no word, so -d 2 leaves
  // only x. After --complete and the shell's name, the whole typed line is one argument, from
  // which kav and a -- are dropped.
  const Case cases[] = {
      {{"x"}, ShellText::bytes, CommandLine::choose, {"x"}},
      {{"--shell", "bash", "x"}, ShellText::bytes, CommandLine::choose, {"x"}},
      {{"--shell", "nu", "--", "x"}, ShellText::utf8, CommandLine::choose, {"x"}},
      {{"--shell", "pwsh", "-d", "2", "x"}, ShellText::pwsh, CommandLine::choose, {"x"}},
      {{"-d", "2", "--shell", "pwsh", "x"}, ShellText::pwsh, CommandLine::choose, {"x"}},
      {{"--complete", "pwsh", "kav -- x"}, ShellText::pwsh, CommandLine::complete, {"x"}},
      {{"--complete", "nu", "kav x"}, ShellText::utf8, CommandLine::complete, {"x"}},
      {{"--shell", "pwsh", "--version"}, ShellText::pwsh, CommandLine::version, {}},
      // After a word it is no option of the user's; after a -- a word.
      {{"--", "--shell", "nu"}, ShellText::bytes, CommandLine::choose, {"--shell", "nu"}},
      {{"x", "--shell", "nu"}, ShellText::bytes, CommandLine::usage_error, {}},
      {{"--shell", "tcsh", "x"}, ShellText::bytes, CommandLine::usage_error, {}},
      {{"--shell"}, ShellText::bytes, CommandLine::usage_error, {}},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse_command_line(c.arguments);
    EXPECT_EQ(line.action, c.action) << c.arguments[0] << " " << c.arguments.back();
    if (line.action != CommandLine::usage_error) {
      EXPECT_EQ(line.text, c.text) << c.arguments[0] << " " << c.arguments.back();
      EXPECT_EQ(line.words, c.words) << c.arguments[0] << " " << c.arguments.back();
    }
  }
}

}  // namespace
}  // namespace kav
