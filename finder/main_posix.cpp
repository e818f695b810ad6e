// kav_choose: the part of the kav command that needs no shell. It finds the
// directories below the current one that match the words given, lets
// kav_picker ask when there are several, and writes the chosen path,
// relative to the current directory, on standard output: with no line end
// for the shell functions, with one on a terminal. The picker's pages, and
// the progress line of a long search, go to descriptor 3 when it is open
// (the shell functions point it at the terminal), else to standard error.
// The shell function then changes directory; a child process cannot.
//
// This file only decodes the arguments and wires the operating system to
// the run (run_choose.h): the seams are posix_run.h's.

#include <clocale>
#include <string>
#include <utility>
#include <vector>

#include "find_program.h"
#include "posix_run.h"
#include "posix_session.h"
#include "posix_signals.h"
#include "run_choose.h"

#if !defined(KAV_PICKER_FROM_CHOOSE) || !defined(KAV_DATA_FROM_CHOOSE)
// The installed picker's folder, and the install's data folder, relative
// to kav_choose's, from the build.
#error "KAV_PICKER_FROM_CHOOSE and KAV_DATA_FROM_CHOOSE must be defined by the build"
#endif

// The picker: $KAV_PICKER when set, else beside kav_choose (a build tree),
// else where the install puts it from kav_choose's place (bin/ and
// libexec/kav/), else on PATH. The picker runs in another directory, so
// its path is absolute.
constexpr kav::ProgramPlaces kPicker{kav::PathStyle::posix, "KAV_PICKER", "kav_picker", "kav_choose",
                                     KAV_PICKER_FROM_CHOOSE};

int main(int argc, char** argv) {
  kav::fill_closed_descriptors();
  kav::handle_signals();
  (void)std::setlocale(LC_ALL, "");
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const kav::PosixProgramProbe probe(argc > 0 ? argv[0] : nullptr);
  kav::FoundProgram picker = kav::find_program(kPicker, probe);
  kav::PosixConsole console;
  kav::PosixChooseTree tree;
  kav::PosixSession session(std::move(picker.path), std::move(picker.message), kav::dialogue_descriptor(),
                            kav::temporary_directory());
  kav::PosixEnvironment environment(probe.own_folder() + "/" KAV_DATA_FROM_CHOOSE);
  return static_cast<int>(kav::run_choose(arguments, {console, tree, session, environment}));
}
