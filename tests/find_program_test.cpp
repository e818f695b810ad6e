#include "find_program.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "messages.h"
#include "picker_handoff.h"

namespace kav {
namespace {

// An operating system in memory: its variables, kav_choose's own folder,
// the current directory, and the files that are programs (any other path
// is missing, or, when named in `reasons`, fails for that reason). Every
// path looked at is kept, in order.
class StubProbe : public ProgramProbe {
 public:
  std::string variable(std::string_view name) const override {
    const auto found = variables.find(std::string(name));
    return found != variables.end() ? found->second : "";
  }
  std::string own_folder() const override { return own; }
  std::string absolute(const std::string& path) const override {
    const bool windows = here.find('\\') != std::string::npos;
    const bool rooted = windows ? path.size() > 2 && (path[1] == ':' || path.rfind("\\\\", 0) == 0)
                                : !path.empty() && path[0] == '/';
    return rooted ? path : here + (windows ? "\\" : "/") + path;
  }
  bool runnable(const std::string& path, std::string* why) const override {
    looked_at.push_back(path);
    if (programs.count(path) > 0) return true;
    const auto reason = reasons.find(path);
    *why = reason != reasons.end() ? reason->second : "No such file or directory";
    return false;
  }

  std::map<std::string, std::string> variables;
  std::string own;
  std::string here;
  std::set<std::string> programs;
  std::map<std::string, std::string> reasons;
  mutable std::vector<std::string> looked_at;
};

constexpr ProgramPlaces kPosix{PathStyle::posix, "KAV_PICKER", "kav_picker", "kav_choose", "../libexec/kav"};
constexpr ProgramPlaces kWindows{PathStyle::windows, "KAV_PICKER", "kav_picker.exe", "kav_choose.exe", ""};

struct Finding {
  const char* name;
  const ProgramPlaces* places;
  std::map<std::string, std::string> variables;
  std::string own;
  std::set<std::string> programs;
  std::string path;                    // found; empty: none
  std::vector<std::string> looked_at;  // in order
  std::string reason = "";             // why KAV_PICKER's value cannot run, when it is set
};

void PrintTo(const Finding& row, std::ostream* out) { *out << row.name; }

class FindProgram : public ::testing::TestWithParam<Finding> {};

TEST_P(FindProgram, LooksInOrderAndSaysWhyThereIsNone) {
  const Finding& row = GetParam();
  StubProbe probe;
  probe.variables = row.variables;
  probe.own = row.own;
  probe.here = row.places == &kWindows ? "C:\\here" : "/here";
  probe.programs = row.programs;
  const std::string chosen = row.variables.count("KAV_PICKER") > 0 ? row.variables.at("KAV_PICKER") : "";
  if (!row.reason.empty()) probe.reasons[probe.absolute(chosen)] = row.reason;
  const FoundProgram found = find_program(*row.places, probe);
  EXPECT_EQ(found.path, row.path);
  EXPECT_EQ(probe.looked_at, row.looked_at);
  std::string message;
  if (row.path.empty()) {
    message = chosen.empty()
                  ? missing_picker_message(row.places->name, row.places->finder)
                  : unusable_variable_message("KAV_PICKER", chosen,
                                              row.reason.empty() ? "No such file or directory" : row.reason);
  }
  EXPECT_EQ(found.message, message);
}

INSTANTIATE_TEST_SUITE_P(
    Places, FindProgram,
    ::testing::Values(
        // The variable, whatever else there is; a relative one from the
        // current directory.
        Finding{"posix_the_variable_first",
                &kPosix,
                {{"KAV_PICKER", "/opt/mine"}, {"PATH", "/bin"}},
                "/kav/bin",
                {"/opt/mine", "/kav/bin/kav_picker"},
                "/opt/mine",
                {"/opt/mine"}},
        Finding{"posix_a_relative_variable",
                &kPosix,
                {{"KAV_PICKER", "tools/p"}},
                "",
                {"/here/tools/p"},
                "/here/tools/p",
                {"/here/tools/p"}},
        // One that cannot run is the end of it: named with the reason.
        Finding{"posix_the_variable_and_nothing_else",
                &kPosix,
                {{"KAV_PICKER", "/opt/dir"}},
                "/kav/bin",
                {"/kav/bin/kav_picker"},
                "",
                {"/opt/dir"},
                "Is a directory"},
        Finding{"posix_beside",
                &kPosix,
                {{"PATH", "/bin"}},
                "/kav/bin",
                {"/kav/bin/kav_picker", "/bin/kav_picker"},
                "/kav/bin/kav_picker",
                {"/kav/bin/kav_picker"}},
        Finding{"posix_where_the_install_puts_it",
                &kPosix,
                {{"PATH", "/bin"}},
                "/usr/bin",
                {"/usr/bin/../libexec/kav/kav_picker", "/bin/kav_picker"},
                "/usr/bin/../libexec/kav/kav_picker",
                {"/usr/bin/kav_picker", "/usr/bin/../libexec/kav/kav_picker"}},
        // PATH as the shells read it: an empty folder is the current one, a
        // relative one lies below it.
        Finding{"posix_path_in_order",
                &kPosix,
                {{"PATH", "/usr/bin/::bin:/opt/bin"}},
                "/kav",
                {"/opt/bin/kav_picker"},
                "/opt/bin/kav_picker",
                {"/kav/kav_picker", "/kav/../libexec/kav/kav_picker", "/usr/bin/kav_picker",
                 "/here/./kav_picker", "/here/bin/kav_picker", "/opt/bin/kav_picker"}},
        Finding{"posix_no_own_folder_then_path",
                &kPosix,
                {{"PATH", "/bin"}},
                "",
                {"/bin/kav_picker"},
                "/bin/kav_picker",
                {"/bin/kav_picker"}},
        Finding{
            "posix_none", &kPosix, {}, "/kav", {}, "", {"/kav/kav_picker", "/kav/../libexec/kav/kav_picker"}},
        Finding{"windows_the_variable_first",
                &kWindows,
                {{"KAV_PICKER", "C:\\here\\p.exe"}},
                "C:\\kav",
                {"C:\\here\\p.exe", "C:\\kav\\kav_picker.exe"},
                "C:\\here\\p.exe",
                {"C:\\here\\p.exe"}},
        Finding{"windows_the_variable_names_no_file",
                &kWindows,
                {{"KAV_PICKER", "C:\\here\\no.exe"}},
                "C:\\kav",
                {"C:\\kav\\kav_picker.exe"},
                "",
                {"C:\\here\\no.exe"},
                "File not found"},
        // On Windows in quotes as cmd's set keeps them, and only by a full
        // path: one relative to the current folder is never looked at.
        Finding{"windows_the_variable_in_quotes",
                &kWindows,
                {{"KAV_PICKER", "\"C:\\My Tools\\p.exe\""}},
                "C:\\kav",
                {"C:\\My Tools\\p.exe", "C:\\kav\\kav_picker.exe"},
                "C:\\My Tools\\p.exe",
                {"C:\\My Tools\\p.exe"}},
        Finding{"windows_the_variable_relative",
                &kWindows,
                {{"KAV_PICKER", "p.exe"}},
                "C:\\kav",
                {"C:\\here\\p.exe", "C:\\kav\\kav_picker.exe"},
                "",
                {},
                "it is no full path"},
        Finding{"windows_beside_and_nowhere_an_install_puts_it",
                &kWindows,
                {{"PATH", "C:\\bin"}},
                "C:\\kav",
                {"C:\\kav\\kav_picker.exe"},
                "C:\\kav\\kav_picker.exe",
                {"C:\\kav\\kav_picker.exe"}},
        // Only folders from a root, quotes taken off; never the current
        // folder, however PATH names it, though a picker lies there.
        Finding{
            "windows_never_the_current_folder",
            &kWindows,
            {{"PATH", ";.;bin;C:bin;\\bin;\"C:\\Program Files\\kav\";C:\\tools\\;\\\\host\\share"}},
            "C:\\kav",
            {"C:\\here\\kav_picker.exe", "C:\\here\\bin\\kav_picker.exe", "\\\\host\\share\\kav_picker.exe"},
            "\\\\host\\share\\kav_picker.exe",
            {"C:\\kav\\kav_picker.exe", "C:\\Program Files\\kav\\kav_picker.exe", "C:\\tools\\kav_picker.exe",
             "\\\\host\\share\\kav_picker.exe"}},
        Finding{"windows_none", &kWindows, {{"PATH", "."}}, "", {"C:\\here\\kav_picker.exe"}, "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kav
