#ifndef KAV_FINDER_COMMAND_LINE_H_
#define KAV_FINDER_COMMAND_LINE_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "chooser.h"

namespace kav {

/// What the command line asks for: `kav_choose [--] [WORD...]`, one of
/// -h, --help and --version alone, or `kav_choose --complete N [--]
/// [WORD...]` for the names that completing the last word offers (at most
/// N of them). Only the first argument can be an option (with --complete,
/// the first two); every later one is a word. Slashes at the end of a word
/// are taken off, unless it is nothing but slashes.
struct CommandLine {
  enum Action { choose, complete, help, version, usage_error };
  Action action = choose;
  std::vector<std::string> words;
  std::size_t most = 0;  // for complete
  std::string error;     // for a usage error
};

CommandLine parse_command_line(const std::vector<std::string>& arguments);

/// The usage text, ending with a line feed.
std::string usage_text();

/// The line that --version prints, ending with a line feed.
std::string version_text();

/// The message for a search that found no candidate.
std::string no_candidate_message(const std::vector<std::string>& words);

/// The message for `count` candidates (at least one) left out because
/// their paths hold a control character.
std::string left_out_message(long count);

/// The end of a search for `words`, the same on every platform: says what
/// there is to say through `say` (a message a call, without "kav: "),
/// writes the chosen path, alone, through `print`, and returns the exit
/// status: 0 with a path, 1 for no candidate, a user who gave up or a
/// failure, 127 for a failure because no picker was found.
int report(const Outcome& outcome, const std::vector<std::string>& words, bool picker_missing,
           const std::function<void(const std::string&)>& say,
           const std::function<bool(std::string_view)>& print);

}  // namespace kav

#endif  // KAV_FINDER_COMMAND_LINE_H_
