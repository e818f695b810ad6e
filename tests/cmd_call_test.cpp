/*
 * Checks both sides of the exchange with kav.cmd: its arguments and variables become the arguments
 * of a run, and what a run writes becomes the two texts check and chosen. Each table row is a test
 * of its own, passed to take_arguments or cmd_files, which return whether they accept it and fill
 * the objects they are given. Variables come from a map in the row, so no row depends on another.
 */
#include "cmd_call.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kav {
namespace {

using Arguments = std::vector<std::string>;

// kav.cmd's variables, as the environment holds them.
Variable variables(std::map<std::string, std::string> values) {
  // The map is captured by value because the returned function outlives the parameter; a reference
  // would dangle at the first lookup.
  return [values](const std::string& name) {
    const auto found = values.find(name);
    // An unset variable reads as an empty one. That is how AnEmptyWordIsAWord, with a count of 3
    // and no kav_word_2, gets "alpha", "", "beta".
    return found == values.end() ? std::string() : found->second;
  };
}

// One call and all it should leave behind. Refused rows expect the arguments unchanged and the
// CmdCall still false and empty, so a call that fails halfway must not have filled any of it.
struct Call {
  const char* name;
  Arguments given;
  std::map<std::string, std::string> variables;
  bool understood;
  Arguments taken;  // the arguments for the run; as given when not understood
  bool from_cmd;
  const char* chosen_file;
  bool delayed_expansion;
  // Stays the last field: rows are filled in order, and those without a folder simply stop before
  // it.
  const char* end_folder = "";
};

// GoogleTest finds this by the namespace of Call; without it a failing row would be printed as raw
// bytes.
void PrintTo(const Call& row, std::ostream* out) { *out << row.name; }

class CmdCalls : public testing::TestWithParam<Call> {};

TEST_P(CmdCalls, Arguments) {
  const Call& row = GetParam();
  // A copy, as take_arguments rewrites the list in place and the row is const.
  Arguments arguments = row.given;
  CmdCall call;
  EXPECT_EQ(take_arguments(&arguments, variables(row.variables), &call), row.understood);
  EXPECT_EQ(arguments, row.taken);
  EXPECT_EQ(call.from_cmd, row.from_cmd);
  EXPECT_EQ(call.chosen_file, row.chosen_file);
  EXPECT_EQ(call.delayed_expansion, row.delayed_expansion);
  EXPECT_EQ(call.end_folder, row.end_folder);
}

// After --kav-cmd come the file, the count of words and on or off, exactly these.
// WordsFromTheVariables has a count of 2, so kav_word_1 and kav_word_2 follow "--shell cmd
// --identity" unaltered, & and % included, and kav_word_3 is ignored. A first word of /? or
// --version puts --help or --version in the place of --identity. After --kav-cmd-end come a folder
// and at most one identity, where "-" means none.
const Call kCalls[] = {
    {"ByHandTheCommandLine",
     {"-d", "2", "src"},
     {{"kav_word_1", "other"}},
     true,
     {"-d", "2", "src"},
     false,
     "",
     false},
    {"ByHandNothing", {}, {}, true, {}, false, "", false},
    {"WordsFromTheVariables",
     {"--kav-cmd", "C:\\t\\.kav.cmd.1\\kav_chosen.txt", "2", "off"},
     {{"kav_word_1", "x&y"}, {"kav_word_2", "%PATH%"}, {"kav_word_3", "not counted"}},
     true,
     {"--shell", "cmd", "--identity", "x&y", "%PATH%"},
     true,
     "C:\\t\\.kav.cmd.1\\kav_chosen.txt",
     false},
    {"AnEmptyWordIsAWord",
     {"--kav-cmd", "f", "3", "off"},
     {{"kav_word_1", "alpha"}, {"kav_word_3", "beta"}},
     true,
     {"--shell", "cmd", "--identity", "alpha", "", "beta"},
     true,
     "f",
     false},
    {"NoWords", {"--kav-cmd", "f", "0", "on"}, {}, true, {"--shell", "cmd", "--identity"}, true, "f", true},
    {"CmdHelpIsHelp",
     {"--kav-cmd", "f", "1", "off"},
     {{"kav_word_1", "/?"}},
     true,
     {"--shell", "cmd", "--help"},
     true,
     "f",
     false},
    {"VersionFirstCountsAlone",
     {"--kav-cmd", "f", "2", "off"},
     {{"kav_word_1", "--version"}, {"kav_word_2", "x"}},
     true,
     {"--shell", "cmd", "--version", "x"},
     true,
     "f",
     false},
    {"OptionsAreWordsToo",
     {"--kav-cmd", "f", "3", "off"},
     {{"kav_word_1", "-d"}, {"kav_word_2", "1"}, {"kav_word_3", "src"}},
     true,
     {"--shell", "cmd", "--identity", "-d", "1", "src"},
     true,
     "f",
     false},
    // From a kav.cmd of another version.
    {"TooFewArguments", {"--kav-cmd", "f", "1"}, {}, false, {"--kav-cmd", "f", "1"}, false, "", false},
    {"TooManyArguments",
     {"--kav-cmd", "f", "1", "off", "x"},
     {},
     false,
     {"--kav-cmd", "f", "1", "off", "x"},
     false,
     "",
     false},
    {"CountNotANumber",
     {"--kav-cmd", "f", "1x", "off"},
     {},
     false,
     {"--kav-cmd", "f", "1x", "off"},
     false,
     "",
     false},
    {"CountEmpty", {"--kav-cmd", "f", "", "off"}, {}, false, {"--kav-cmd", "f", "", "off"}, false, "", false},
    {"CountTooLong",
     {"--kav-cmd", "f", "1234567890", "off"},
     {},
     false,
     {"--kav-cmd", "f", "1234567890", "off"},
     false,
     "",
     false},
    {"ExpansionNeitherOnNorOff",
     {"--kav-cmd", "f", "1", "On"},
     {},
     false,
     {"--kav-cmd", "f", "1", "On"},
     false,
     "",
     false},
    {"NoChosenFile",
     {"--kav-cmd", "", "1", "off"},
     {},
     false,
     {"--kav-cmd", "", "1", "off"},
     false,
     "",
     false},
    // At kav.cmd's end: its folder, and the identity to confirm or none.
    {"EndConfirms",
     {"--kav-cmd-end", "C:\\t\\.kav.cmd.12", "ab:cd"},
     {},
     true,
     {"--is-here", "ab:cd"},
     false,
     "",
     false,
     "C:\\t\\.kav.cmd.12"},
    {"EndOnly", {"--kav-cmd-end", "Z:/t/.kav.cmd.3"}, {}, true, {}, false, "", false, "Z:/t/.kav.cmd.3"},
    {"EndWithNothingToConfirm",
     {"--kav-cmd-end", "C:\\t\\.kav.cmd.4", "-"},
     {},
     true,
     {},
     false,
     "",
     false,
     "C:\\t\\.kav.cmd.4"},
    {"EndOfAnotherFolder",
     {"--kav-cmd-end", "C:\\Users\\me", "ab:cd"},
     {},
     false,
     {"--kav-cmd-end", "C:\\Users\\me", "ab:cd"},
     false,
     "",
     false},
    {"EndOfAFolderAlone",
     {"--kav-cmd-end", ".kav.cmd.1"},
     {},
     false,
     {"--kav-cmd-end", ".kav.cmd.1"},
     false,
     "",
     false},
    {"EndWithoutFolder", {"--kav-cmd-end"}, {}, false, {"--kav-cmd-end"}, false, "", false},
    {"EndWithEmptyIdentity",
     {"--kav-cmd-end", "C:\\t\\.kav.cmd.1", ""},
     {},
     false,
     {"--kav-cmd-end", "C:\\t\\.kav.cmd.1", ""},
     false,
     "",
     false},
    {"EndWithMore",
     {"--kav-cmd-end", "C:\\t\\.kav.cmd.1", "a:b", "x"},
     {},
     false,
     {"--kav-cmd-end", "C:\\t\\.kav.cmd.1", "a:b", "x"},
     false,
     "",
     false},
};

// The row's name ends the test's name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, CmdCalls, testing::ValuesIn(kCalls),
                         [](const testing::TestParamInfo<Call>& info) {
                           return std::string(info.param.name);
                         });

struct Written {
  const char* name;
  const char* written;  // what the run writes with --identity
  bool taken;
  const char* check;
  const char* chosen;
};

void PrintTo(const Written& row, std::ostream* out) { *out << row.name; }

class CmdFiles : public testing::TestWithParam<Written> {};

TEST_P(CmdFiles, OfWhatTheRunWrites) {
  const Written& row = GetParam();
  // No row expects this text, so an output that cmd_files forgets to set shows as a failure.
  std::string check = "stale";
  std::string chosen = "stale";
  ASSERT_EQ(cmd_files(row.written, &check, &chosen), row.taken);
  // For refused output only the return value is checked; what the two strings then hold is left
  // open.
  if (!row.taken) return;
  EXPECT_EQ(check, row.check);
  EXPECT_EQ(chosen, row.chosen);
}

// The first line end parts the identity from the path. The check is the identity, a blank, and one
// ".." for each name in the path, the way back up: a\b c\d has three names and gives ..\..\..
// after "1:2". An empty identity gives "- -" whatever the path, while an empty path or a missing
// line end is refused.
const Written kWritten[] = {
    {"OneName", "00ab:12\nsrc", true, "00ab:12 ..", "src"},
    {"ThreeNames", "1:2\na\\b c\\d", true, "1:2 ..\\..\\..", "a\\b c\\d"},
    // Bytes of the code page, and blanks at either end, go as they are.
    {"CodePageBytesAndBlanks", "1:2\n caf\xe9 ", true, "1:2 ..", " caf\xe9 "},
    // A lone path, entered as cd enters it: nothing to confirm.
    {"NoIdentity", "\nZ:\\x y", true, "- -", "Z:\\x y"},
    {"NoIdentityNoPath", "\n", false, "", ""},
    {"NoPath", "1:2\n", false, "", ""},
    {"NoLineEnd", "src", false, "", ""},
};

INSTANTIATE_TEST_SUITE_P(Table, CmdFiles, testing::ValuesIn(kWritten),
                         [](const testing::TestParamInfo<Written>& info) {
                           return std::string(info.param.name);
                         });

TEST(CmdFolderName, IsKavCmdsOwnAndNoOther) {
  for (const char* name : {".kav.cmd.0", ".kav.cmd.123456789012", ".kav.cmd.2345618"}) {
    EXPECT_TRUE(is_cmd_folder_name(name)) << name;
  }
  // Each name breaks one rule: no digit, thirteen digits where twelve still pass, a letter among
  // them, another prefix, a sign, text in front, capitals, a blank at the end. The whole name has
  // to match.
  for (const char* name : {".kav.cmd.", ".kav.cmd.1234567890123", ".kav.cmd.12a", ".kav.0badf00d",
                           ".kav.cmd.-1", "x.kav.cmd.1", ".KAV.CMD.1", ".kav.cmd.1 "}) {
    EXPECT_FALSE(is_cmd_folder_name(name)) << name;
  }
}

}  // namespace
}  // namespace kav
