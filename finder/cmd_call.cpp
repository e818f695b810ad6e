/*
 * Turns the calls kav.cmd makes into ordinary arguments, and the run's result into the text of the
 * two files. take_arguments() tells a closing call, a search and a plain command line apart by the
 * first argument, and checks a call's form before it changes anything. cmd_files() splits the
 * result at its first newline and has cmd_way_back() derive the way back from the path.
 */
#include "cmd_call.h"

#include <algorithm>
#include <utility>

#include "command_line.h"

namespace kav {

bool is_cmd_folder_name(std::string_view name) {
  constexpr std::string_view kPrefix = ".kav.cmd.";
  if (name.substr(0, kPrefix.size()) != kPrefix) return false;
  const std::string_view digits = name.substr(kPrefix.size());
  return !digits.empty() && digits.size() <= 12 &&
         digits.find_first_not_of("0123456789") == std::string_view::npos;
}

bool take_arguments(std::vector<std::string>* arguments, const Variable& variable, CmdCall* call) {
  if (!arguments->empty() && (*arguments)[0] == "--kav-cmd-end") {
    if (arguments->size() < 2 || arguments->size() > 3) return false;
    const std::string& folder = (*arguments)[1];
    const std::size_t slash = folder.find_last_of("\\/");
    if (slash == std::string::npos || !is_cmd_folder_name(std::string_view(folder).substr(slash + 1)))
      return false;
    if (arguments->size() == 3 && (*arguments)[2].empty()) return false;
    // Copied before the arguments are replaced below, since `folder` refers into them.
    call->end_folder = folder;
    std::vector<std::string> asked;
    if (arguments->size() == 3 && (*arguments)[2] != kCmdNothingToConfirm)
      asked = {"--is-here", (*arguments)[2]};
    *arguments = std::move(asked);
    return true;
  }
  if (arguments->empty() || (*arguments)[0] != "--kav-cmd") return true;
  if (arguments->size() != 4) return false;
  const std::string& count = (*arguments)[2];
  const std::string& expansion = (*arguments)[3];
  // Nine digits at most keep the count within 999999999, which fits a 32-bit long, so std::stol
  // cannot throw.
  if (count.empty() || count.size() > 9 || count.find_first_not_of("0123456789") != std::string::npos ||
      (expansion != "on" && expansion != "off") || (*arguments)[1].empty()) {
    return false;
  }
  call->from_cmd = true;
  call->chosen_file = (*arguments)[1];
  call->delayed_expansion = expansion == "on";
  const long words = std::stol(count);
  std::vector<std::string> typed;
  for (long i = 1; i <= words; ++i) typed.push_back(variable("kav_word_" + std::to_string(i)));
  // cmd's own way to ask for help.
  if (!typed.empty() && typed[0] == "/?") typed[0] = "--help";
  const Option* first = typed.empty() ? nullptr : find_option(typed[0]);
  // A count of 0 leaves `typed` empty, and the run then gets --shell cmd --identity.
  if (first == nullptr || first->place != OptionPlace::first) typed.insert(typed.begin(), "--identity");
  // What is said to the user (a hint to type a word after --) is said in
  // cmd's form.
  typed.insert(typed.begin(), {"--shell", "cmd"});
  *arguments = std::move(typed);
  return true;
}

bool cmd_files(std::string_view written, std::string* check, std::string* chosen) {
  // For "ID", a newline and "a\b", the check text is "ID ..\.." and the chosen text "a\b". A
  // missing newline or an empty path is refused before either output is touched.
  const std::size_t line_end = written.find('\n');
  if (line_end == std::string_view::npos || line_end + 1 == written.size()) return false;
  const std::string_view path = written.substr(line_end + 1);
  if (line_end == 0) {
    *check = std::string(kCmdNothingToConfirm) + ' ' + kCmdNothingToConfirm;
  } else {
    check->assign(written.substr(0, line_end));
    *check += ' ';
    *check += cmd_way_back(path);
  }
  chosen->assign(path);
  return true;
}

std::string cmd_way_back(std::string_view path) {
  std::string back = "..";
  // One ".." is there already, so counting the separators is enough: "a\b\c" has two and gives
  // "..\..\..".
  for (std::size_t names = std::count(path.begin(), path.end(), '\\'); names > 0; --names) back += "\\..";
  return back;
}

}  // namespace kav
