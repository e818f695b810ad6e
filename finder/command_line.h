#ifndef KAV_FINDER_COMMAND_LINE_H_
#define KAV_FINDER_COMMAND_LINE_H_

#include <cstddef>
#include <string>
#include <vector>

namespace kav {

/// What the command line asks for: `kav_choose [--] [WORD...]`; -h, --help
/// or --version first (whatever follows is ignored); or `kav_choose
/// --complete N [--] [WORD...]` for the names that completing the last word
/// offers (at most N of them). Only the first argument can be an option
/// (with --complete, the first two); every later one is a word. Slashes at
/// the end of a word are taken off, unless it is nothing but slashes.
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

}  // namespace kav

#endif  // KAV_FINDER_COMMAND_LINE_H_
