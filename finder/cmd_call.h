#ifndef KAV_FINDER_CMD_CALL_H_
#define KAV_FINDER_CMD_CALL_H_

// How kav.cmd and kav_choose.exe talk. kav.cmd makes a folder of its own,
// TMP\.kav.cmd.DIGITS, and runs
//   kav_choose.exe --kav-cmd TMP\.kav.cmd.DIGITS\kav_chosen.txt COUNT on|off
// with the user's words in the variables kav_word_1 to kav_word_COUNT,
// which cmd never parses again (an empty word is a word: its variable is
// not set). "on" says that the caller has delayed expansion on. For a
// directory chosen, kav_choose.exe writes two files into the folder:
//   kav_check.txt    "IDENTITY BACK": what `kav_choose.exe --is-here`
//                    compares the directory entered with, and the way
//                    back from it, "..\.." for "a\b" (cmd goes up by the
//                    names of the path, not by the directories' parents);
//                    "- -" for a lone path (..\x, C:\x, ~), which is
//                    entered as cd enters it, with nothing to confirm
//   kav_chosen.txt   the path, relative to the current directory, in the
//                    console's code page, with no line end
// kav_chosen.txt last: kav.cmd reads the path only when both are there.
// Once it has read them and changed directory, kav.cmd runs
//   kav_choose.exe --kav-cmd-end TMP\.kav.cmd.DIGITS IDENTITY
// which removes the folder, never through a link (cmd's own rd /s and del
// follow one under Wine), and then answers as --is-here IDENTITY does;
// without IDENTITY, where cd failed, or with "-", it only removes the
// folder.
// Everything here is plain text; windows_cmd_folder.h writes the files.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kav {

/// The names of the files in kav.cmd's folder.
constexpr const char* kCmdChosenName = "kav_chosen.txt";
constexpr const char* kCmdCheckName = "kav_check.txt";

/// The identity, and the way back, in kav_check.txt for a directory that
/// is entered with nothing to confirm.
constexpr const char* kCmdNothingToConfirm = "-";

/// Whether `name` is that of one of kav.cmd's folders: ".kav.cmd." and 1
/// to 12 decimal digits (two %RANDOM% and a try's number).
bool is_cmd_folder_name(std::string_view name);

/// What kav.cmd asks for, when it is kav.cmd that runs us.
struct CmdCall {
  bool from_cmd = false;    // --kav-cmd: a search for kav.cmd
  std::string chosen_file;  // UTF-8
  bool delayed_expansion = false;
  std::string end_folder;  // --kav-cmd-end: kav.cmd's folder, to remove (UTF-8)
};

/// The value of an environment variable, in UTF-8; empty when it is not
/// set.
using Variable = std::function<std::string(const std::string& name)>;

/// The arguments for the run, from `*arguments` (the command line's own):
/// when kav.cmd runs us for a search, --shell cmd, then the user's words
/// from its variables, read with `variable`, with --identity before them
/// unless the first one counts only first (-h, --version), and cmd's /?
/// for --help; at its end, --is-here and the identity, or none; the command
/// line's own arguments otherwise. Sets `*call` to what kav.cmd asks.
/// Returns false, with `*arguments` as they were, when kav.cmd's call is
/// malformed (from a kav.cmd of another version).
bool take_arguments(std::vector<std::string>* arguments, const Variable& variable, CmdCall* call);

/// The two files for the chosen directory, from what the run writes with
/// --identity ("IDENTITY\nPATH", the identity empty for a lone path).
/// Returns false when `written` is not of that form.
bool cmd_files(std::string_view written, std::string* check, std::string* chosen);

/// The way back from the relative path `path` (names joined by
/// backslashes): ".." for each of its names.
std::string cmd_way_back(std::string_view path);

}  // namespace kav

#endif  // KAV_FINDER_CMD_CALL_H_
