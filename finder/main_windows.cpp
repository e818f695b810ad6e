// kav_choose.exe: the part of kav.cmd that needs no cmd. It finds the
// directories below the current one that match the words given, lets
// kav_picker.exe ask when there are several, and writes the chosen path,
// relative to the current directory and in the console's code page, on
// standard output with no line end, for kav.cmd to read inside `for /f`
// and change directory; a child process cannot.
//
// Run by hand it takes the words from its command line and writes the path
// on standard output. kav.cmd runs it as
//   kav_choose.exe --kav-cmd CHOSEN_FILE COUNT on|off
// with the user's words in the variables kav_word_1 to kav_word_COUNT, which
// cmd never parses, and the path goes into CHOSEN_FILE; "on" says that the
// caller has delayed expansion on: cmd would then expand a ! in the path
// once more, so paths that hold one are left out.
//
// This file only decodes the arguments and wires the operating system to
// the run (run_choose.h): the seams are windows_run.h's.

#include <windows.h>
// After windows.h, which it needs:
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cmd_path.h"
#include "find_program.h"
#include "run_choose.h"
#include "windows_lister.h"
#include "windows_run.h"
#include "windows_session.h"
#include "windows_signals.h"
#include "windows_text.h"

namespace {

// Paths go to the picker and to cmd in the console's code page; one that it
// cannot hold exactly, or that cmd would enter as another or not at all, is
// left out, never shown as another.
class CodePageWriter final : public kav::PathWriter {
 public:
  // `here_units`: the current directory's length in UTF-16 units, with the
  // backslash that joins a path to it.
  CodePageWriter(unsigned code_page, bool delayed_expansion, std::size_t here_units)
      : code_page_(code_page), delayed_expansion_(delayed_expansion), here_units_(here_units) {}

  bool write(std::string_view path, std::string& out, kav::LeftOut* why) override {
    if (kav::cmd_path_fault(path, here_units_) != kav::CmdPathFault::none) {
      *why = kav::LeftOut::not_enterable;
      return false;
    }
    if (delayed_expansion_ && path.find('!') != std::string_view::npos) {
      *why = kav::LeftOut::bang;
      return false;
    }
    if (kav::to_code_page(code_page_, path, out)) return true;
    *why = kav::LeftOut::outside_code_page;
    return false;
  }

 private:
  unsigned code_page_;
  bool delayed_expansion_;
  std::size_t here_units_;
};

// The current directory's length as a path is joined to it: a backslash
// after it, unless it ends in one (a drive's root).
std::size_t joined_units(const std::wstring& here) {
  return here.size() + (!here.empty() && here.back() == L'\\' ? 0 : 1);
}

// What kav.cmd asks for, when it is kav.cmd that runs us.
struct CmdCall {
  bool from_cmd = false;
  std::wstring chosen_file;
  bool delayed_expansion = false;
};

// The user's words when kav.cmd runs us, from its variables; the command
// line's own arguments otherwise. False when kav.cmd's call is malformed.
bool take_arguments(std::vector<std::string>* arguments, CmdCall* call) {
  if (arguments->empty() || (*arguments)[0] != "--kav-cmd") return true;
  if (arguments->size() != 4) return false;
  const std::string& count = (*arguments)[2];
  const std::string& expansion = (*arguments)[3];
  if (count.empty() || count.size() > 9 || count.find_first_not_of("0123456789") != std::string::npos ||
      (expansion != "on" && expansion != "off")) {
    return false;
  }
  call->from_cmd = true;
  call->chosen_file = kav::to_utf16((*arguments)[1]);
  call->delayed_expansion = expansion == "on";
  const long words = std::stol(count);
  std::vector<std::string> typed;
  for (long i = 1; i <= words; ++i) {
    typed.push_back(kav::to_utf8(kav::environment_variable(L"kav_word_" + std::to_wstring(i))));
  }
  // cmd's own way to ask for help.
  if (!typed.empty() && typed[0] == "/?") typed[0] = "--help";
  *arguments = std::move(typed);
  return true;
}

}  // namespace

// The picker: %KAV_PICKER% when set, else beside kav_choose.exe, else in
// the folders of PATH; never in the current folder, where anyone who
// could put a file there would have it run.
constexpr kav::ProgramPlaces kPicker{kav::PathStyle::windows, "KAV_PICKER", "kav_picker.exe",
                                     "kav_choose.exe", ""};

int main() {
  kav::handle_signals();
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);

  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; wide != nullptr && i < count; ++i) arguments.push_back(kav::to_utf8(wide[i]));
  if (wide != nullptr) LocalFree(wide);
  CmdCall call;
  const bool understood = take_arguments(&arguments, &call);
  const unsigned code_page = kav::console_code_page();
  const std::wstring here = kav::current_directory();
  CodePageWriter writer(code_page, call.delayed_expansion, joined_units(here));
  kav::WindowsConsole console(code_page, writer, call.from_cmd ? call.chosen_file : std::wstring());
  if (!understood) {
    console.write_err(
        "kav: kav_choose.exe was run by a kav.cmd of another version: use the kav.cmd of its zip\r\n");
    return static_cast<int>(kav::ExitStatus::usage);
  }
  kav::FoundProgram picker = kav::find_program(kPicker, kav::WindowsProgramProbe());
  kav::WindowsChooseTree tree(here);
  kav::WindowsSession session(kav::to_utf16(picker.path), std::move(picker.message), kav::temporary_folder());
  kav::WindowsEnvironment environment{};
  return static_cast<int>(kav::run_choose(arguments, {console, tree, session, environment}));
}
