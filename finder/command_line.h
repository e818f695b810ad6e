#ifndef KAV_FINDER_COMMAND_LINE_H_
#define KAV_FINDER_COMMAND_LINE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "complete_answer.h"
#include "shell_text.h"
#include "shell_words.h"
#include "walk.h"

namespace kav {

/// What the command line asks for:
///   kav_choose [OPTION...] [--] [WORD...]
///   kav_choose --complete SHELL LINE [REPLACED]
///   kav_choose --complete N [OPTION...] [--] [WORD...]
///   kav_choose -h | --help | --version | --startup
/// The options are those of options(); the parser, the usage and the
/// names that completion offers are all made from that one table.
/// --complete SHELL asks what completing the last word of LINE (the
/// command as the shell holds it, up to the cursor, its name first) offers,
/// each in the form SHELL puts on the line (complete_answer.h); REPLACED is
/// bash's $2, the end of the word that readline replaces. --complete N asks
/// for the same names as they are, for the last of the arguments that
/// follow, at most N: those of directories, or, when the last word stands
/// where an option may and begins with a dash, those of the options (and
/// none when it is an option's value). -h, --help, --version and --startup count only
/// first, and whatever follows them is ignored. The options may stand
/// anywhere before a "--", before the words, between them or after them
/// (`kav src -d 2` is `kav -d 2 src`); every other argument is a word, and
/// every one after the "--" too. node_modules is
/// skipped until --no-skip says otherwise. Slashes at the end of a word or
/// a NAME are taken off, unless it is nothing but slashes.
///
/// For the shell functions, not for users (so not in the usage): the
/// option --identity, among the options, writes the chosen directory's
/// identity and a line feed before its path (a path never holds a line
/// feed); `kav_choose --is-here ID` alone says by its status whether the
/// current directory is the one of identity ID. Before all of it a shell
/// function names its shell, `--shell NAME`: what its text can take
/// (shell_text.h) and the way the messages quote a word follow from it,
/// and standard output is relayed to it a line at a time (run_choose.h).
struct CommandLine {
  enum Action { choose, complete, complete_options, help, version, startup, usage_error, is_here };
  Action action = choose;
  ShellText text = ShellText::bytes;  // for choose and complete
  std::vector<std::string> words;     // for complete_options, the names to offer
  WalkLimits limits;                  // for choose and complete
  std::size_t most = 0;               // for complete
  bool identity = false;              // for choose: --identity, the chosen directory's identity first
  bool after_dashes = false;          // the words came after "--": each is a word, never a path (path_word.h)
  bool first = false;                 // for choose: -1, straight to the first candidate, with no picker
  std::string completed;              // for complete: the last word as typed, its slashes kept
  std::string here;                   // for is_here: the identity to compare the current directory with
  std::string error;                  // for a usage error
  Shell shell = Shell::sh;            // the calling shell, as --shell or --complete names it
  CompletionPlace place;              // for complete from a shell: where the word being completed stands
  std::vector<OfferedOption> offered;  // for complete from a shell: the options that fit the word
};

/// What follows an option's name.
enum class OptionValue {
  none,   // nothing
  count,  // a number, the next argument or after "=" (long names only)
  name,   // a name, the same way
  shell,  // the name of a shell (shell_words.h), the same way
};

/// Where an option may stand, and who it is for.
enum class OptionPlace {
  among,  // among the options, before the words; in KAV_OPTIONS too
  first,  // only first, and whatever follows it is ignored: -h, --version
  words,  // "--", which ends the options: never in KAV_OPTIONS
  shell,  // among the options, for the shell functions alone: not in the
          // usage, not offered, not in KAV_OPTIONS
};

/// One option of kav_choose.
struct Option {
  std::string_view short_name;  // "-d", or empty
  std::string_view long_name;   // "--depth", or empty
  std::string_view value_name;  // what the usage calls the value: "N", "NAME"
  OptionValue value;
  OptionPlace place;
  /// What the usage says of it; a line feed goes on below, indented. Its
  /// first line alone is the summary that completion may show.
  std::string_view help;
  /// Does what the option asks to `line`, given the name it was called by
  /// and its value. Returns false, saying why in `*error`, when the value
  /// is wrong. Null for "--".
  bool (*apply)(std::string_view name, const std::string& value, CommandLine* line, std::string* error);
};

/// The options, in the order the usage shows them.
struct Options {
  const Option* first;
  std::size_t count;
  const Option* begin() const { return first; }
  const Option* end() const { return first + count; }
};

/// Every option kav_choose knows.
Options options();

/// The option called `name` (a short or a long name, without any "=");
/// null when there is none.
const Option* find_option(std::string_view name);

/// The names of the options that may stand where completion is asked for,
/// beginning with `prefix`, short names first within an option: those for
/// users, the ones that count only first when `first`.
std::vector<std::string> option_names_beginning(std::string_view prefix, bool first);

/// The name skipped when no option says otherwise: dependency trees, which
/// hold copies of everything and are never where one means to go.
constexpr std::string_view kSkippedByDefault = "node_modules";

/// How many names a shell's completion is offered at most: as many as a
/// listing can sensibly show.
constexpr std::size_t kMostOffered = 100;

/// The most words a search takes: a directory's progress counts no more.
constexpr std::size_t kMostWords = 255;

/// The variable whose options are read before the command line's.
constexpr std::string_view kOptionsVariable = "KAV_OPTIONS";

/// Parses `given` after `preset`, the value of kOptionsVariable: options
/// only, separated by blanks (spaces, tabs, line ends) and taken as they
/// are, nothing expanded or unquoted. The command line's options come
/// later, so they win. An error in `preset` is a usage error that says it
/// is there; the help and the version are shown even then.
CommandLine parse_command_line(const std::vector<std::string>& given, std::string_view preset = {});

/// The usage text, ending with a line feed; its options are those of
/// options() for users.
std::string usage_text();

/// The line that --version prints, ending with a line feed.
std::string version_text();

}  // namespace kav

#endif  // KAV_FINDER_COMMAND_LINE_H_
