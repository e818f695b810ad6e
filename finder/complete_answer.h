#ifndef KAV_FINDER_COMPLETE_ANSWER_H_
#define KAV_FINDER_COMPLETE_ANSWER_H_

#include <string>
#include <vector>

#include "shell_words.h"

namespace kav {

/// An option that completing a word offers.
struct OfferedOption {
  std::string name;     // "--depth"
  std::string summary;  // what it does, in a few words
};

/// Where the word being completed stands.
struct CompletionPlace {
  TypedWord word;        // the word, as typed and as the shell reads it
  std::string replaced;  // bash: the end of the word that readline replaces ($2)
  /// An option could stand there: a directory's name that begins with a
  /// dash then goes on the line after a "--", which keeps it a word.
  bool option_may_stand = false;
};

/// What kav_choose answers `shell`'s completion of the word at `place`:
/// `options`, then the directory `names`, each in the exact form the shell
/// puts on the line, one a line:
///   bash  an entry of COMPREPLY; an empty one among several keeps the
///         word as typed when they do not all go on from it
///   zsh   INSERT TAB SHOWN, for `compadd -Q -U -d`; an empty line: keep
///         the word as typed
///   fish  NAME or NAME TAB SUMMARY: fish quotes NAME itself, and cannot
///         put two words on the line, so a dash name is offered only
///         where no option may stand
///   pwsh  INSERT TAB SHOWN TAB SUMMARY (a SUMMARY for an option alone);
///         with nothing to offer, the word as typed (a blank for an empty
///         one), so that PowerShell's own file names stay out
///   nu    INSERT TAB SUMMARY
/// Every line ends with a line feed.
std::string completion_answer(Shell shell, const CompletionPlace& place,
                              const std::vector<OfferedOption>& options,
                              const std::vector<std::string>& names);

}  // namespace kav

#endif  // KAV_FINDER_COMPLETE_ANSWER_H_
