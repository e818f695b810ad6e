/*
 * Checks which folder temp_folder settles on, given the TMP and TEMP values, and the message when
 * it refuses one. Each row of kSettings runs as its own test. TEMP has a say only when TMP is
 * empty once its quotes are gone; a TMP that is no full path is refused even if TEMP would do.
 */
#include "setting_path.h"

#include <gtest/gtest.h>

#include <string>

namespace kav {
namespace {

struct Setting {
  const char* name;
  const char* tmp;
  const char* temp;
  bool taken;
  const char* path;  // empty: the system's default
  const char* error;
};

void PrintTo(const Setting& row, std::ostream* out) { *out << row.name; }

class TempFolders : public testing::TestWithParam<Setting> {};

TEST_P(TempFolders, FromTheSettings) {
  const Setting& row = GetParam();
  // Starts out filled, so the rows that expect an empty path prove that it is cleared, also on a
  // refusal.
  std::string path = "stale";
  std::string error;
  EXPECT_EQ(temp_folder(row.tmp, row.temp, &path, &error), row.taken);
  EXPECT_EQ(path, row.path);
  EXPECT_EQ(error, row.error);
}

// A full path starts with a letter, a colon and either slash, or with a share's two backslashes.
// "C:temp" has no slash after the colon, so it depends on that drive's current directory. Messages
// show the value without its quotes.
const Setting kSettings[] = {
    {"Tmp", "C:\\Temp", "D:\\Other", true, "C:\\Temp", ""},
    {"TempWhenNoTmp", "", "D:\\Other", true, "D:\\Other", ""},
    {"NeitherTheSystemsDefault", "", "", true, "", ""},
    {"InQuotes", "\"C:\\My Temp\"", "", true, "C:\\My Temp", ""},
    {"QuotesAloneAreNone", "\"\"", "D:\\Other", true, "D:\\Other", ""},
    {"QuoteWithin", "C:\\My\" Temp", "", true, "C:\\My Temp", ""},
    {"Share", "\\\\host\\share\\temp", "", true, "\\\\host\\share\\temp", ""},
    {"DriveWithSlash", "c:/temp", "", true, "c:/temp", ""},
    {"Relative", "temp", "", false, "",
     "TMP is set to \"temp\", which is no full path: set TMP to a folder's full path"},
    {"RootOfTheCurrentDrive", "\\temp", "", false, "",
     "TMP is set to \"\\temp\", which is no full path: set TMP to a folder's full path"},
    {"DriveRelative", "C:temp", "", false, "",
     "TMP is set to \"C:temp\", which is no full path: set TMP to a folder's full path"},
    {"RelativeTempNamed", "", "\"..\\t\"", false, "",
     "TEMP is set to \"..\\t\", which is no full path: set TEMP to a folder's full path"},
    // TMP counts first, whatever TEMP is.
    {"RelativeTmpBeforeTemp", ".", "C:\\Temp", false, "",
     "TMP is set to \".\", which is no full path: set TMP to a folder's full path"},
    {"DriveLetterNoLetter", "1:\\x", "", false, "",
     "TMP is set to \"1:\\x\", which is no full path: set TMP to a folder's full path"},
};

INSTANTIATE_TEST_SUITE_P(Table, TempFolders, testing::ValuesIn(kSettings),
                         [](const testing::TestParamInfo<Setting>& info) {
                           // GoogleTest wants these names unique and made of letters, digits and
                           // underscores only.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kav
