#ifndef KAV_FINDER_MESSAGES_H_
#define KAV_FINDER_MESSAGES_H_

#include <string>
#include <string_view>
#include <vector>

#include "path_writer.h"

namespace kav {

// What kav_choose tells the user on standard error, without the "kav: "
// that goes before each line, the same on every platform.

/// For a search for `words` that found no candidate: `path_word`, the
/// lone word reads as a path and leads to no directory either.
std::string no_candidate_message(const std::vector<std::string>& words, bool path_word = false);

/// What a search passed over that it could have gone into.
enum class PassedOver {
  hidden,  // hidden directories (-H)
  linked,  // symbolic links to directories (-L)
};

/// For a search that found nothing: `count` candidates lie where it did
/// not go, as `what` says, and `command` would find them.
std::string passed_over_message(PassedOver what, long count, std::string_view command);

/// What a search for `words` looks for, as the messages quote it: "'src'",
/// "'src' below 'parser'".
std::string searched_for(const std::vector<std::string>& words);

/// For the program that the environment variable `variable` names as
/// `value`, which cannot be run for `reason`.
std::string unusable_variable_message(std::string_view variable, std::string_view value,
                                      std::string_view reason);

/// For a directory entered that is not the one that was listed: it, or
/// a directory on the way to it, was moved or replaced meanwhile.
std::string moved_message();

/// For the chosen `path`, which no longer leads to the directory listed,
/// for the reason `why`.
std::string no_longer_listed_message(std::string_view path, std::string_view why);

/// The reason when a name on the way is a link or a file now.
std::string link_in_the_way();

/// The reason when the path leads to a directory that is not the one
/// listed there.
std::string another_in_its_place();

/// For a search whose starting directory could not be read.
std::string unreadable_start_message();

/// For `count` candidates (at least one) left out for the reason `why`;
/// `code_page` is the console's, named in the message for paths it cannot
/// hold.
std::string left_out_message(LeftOut why, long count, unsigned code_page);

/// For `count` directories (at least one) that could not be read, so that
/// what lies below them was not searched: `first` holds the paths of the
/// first of them as they may be shown ("" for the starting directory), and
/// those beyond are counted: "could not read 'a', 'b/c', 'd' and 2 more:
/// what lies below them was not searched".
std::string unreadable_message(const std::vector<std::string>& first, long count);

}  // namespace kav

#endif  // KAV_FINDER_MESSAGES_H_
