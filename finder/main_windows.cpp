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
// with the user's words in variables of kav.cmd's, and the path goes into
// CHOSEN_FILE (cmd_call.h); "on" says that the caller has delayed
// expansion on: cmd would then expand a ! in the path once more, so paths
// that hold one are left out.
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

#include "cmd_call.h"
#include "code_page_writer.h"
#include "find_program.h"
#include "run_choose.h"
#include "windows_cmd_folder.h"
#include "windows_lister.h"
#include "windows_run.h"
#include "windows_session.h"
#include "windows_signals.h"
#include "windows_sweep.h"
#include "windows_text.h"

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
  kav::CmdCall call;
  const bool understood = kav::take_arguments(
      &arguments,
      [](const std::string& name) { return kav::to_utf8(kav::environment_variable(kav::to_utf16(name))); },
      &call);
  const std::wstring chosen_file = call.from_cmd ? kav::to_utf16(call.chosen_file) : std::wstring();
  // For as long as we run: kav.cmd's folder is a live one's.
  if (call.from_cmd) (void)kav::hold_cmd_folder(chosen_file);
  const unsigned code_page = kav::console_code_page();
  const std::wstring here = kav::current_directory();
  kav::CodePageWriter writer(code_page, kav::to_code_page, call.delayed_expansion, kav::joined_units(here));
  kav::WindowsConsole console(code_page, writer, chosen_file);
  if (!understood) {
    console.write_err(
        "kav: kav_choose.exe was run by a kav.cmd of another version: use the kav.cmd of its zip\r\n");
    return static_cast<int>(kav::ExitStatus::usage);
  }
  if (!call.end_folder.empty()) {
    // kav.cmd's end: its folder goes, then the directory entered is
    // confirmed.
    (void)kav::remove_cmd_folder(kav::to_utf16(call.end_folder));
    if (arguments.empty()) return static_cast<int>(kav::ExitStatus::success);
  }
  kav::FoundProgram picker = kav::find_program(kPicker, kav::WindowsProgramProbe());
  // Held from before the walk: the chosen path is opened from it.
  kav::WindowsChooseTree tree(here, code_page, call.delayed_expansion);
  std::wstring temp;
  std::string refused;
  // What runs that ended before their clean-up left there goes first.
  if (kav::temporary_folder(&temp, &refused)) kav::remove_leftovers(temp);
  kav::WindowsSession session(kav::to_utf16(picker.path), std::move(picker.message), temp, refused);
  kav::WindowsEnvironment environment{};
  return static_cast<int>(kav::run_choose(arguments, {console, tree, session, environment}));
}
