#ifndef KAV_FINDER_COMMAND_LINE_H_
#define KAV_FINDER_COMMAND_LINE_H_

#include <string>
#include <vector>

namespace kav {

/// What the command line asks for: `kav_choose [--] [WORD...]`, or one of
/// -h, --help and --version alone. Only the first argument can be an
/// option; every later one is a word.
struct CommandLine {
  enum Action { choose, help, version, usage_error };
  Action action = choose;
  std::vector<std::string> words;
  std::string error;  // for a usage error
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

}  // namespace kav

#endif  // KAV_FINDER_COMMAND_LINE_H_
