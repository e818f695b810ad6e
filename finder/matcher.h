#ifndef KAV_FINDER_MATCHER_H_
#define KAV_FINDER_MATCHER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kav {

/// Text folded for comparing in any case. On POSIX: one unit per
/// character, in lower case as the locale has it, and one unit of its own
/// for each byte that is not part of a valid character, so that such a byte
/// matches only itself. On Windows: one unit per UTF-16 unit, in upper case
/// as the invariant locale has it, as Windows itself compares names.
using Folded = std::u32string;

/// Folds text for comparing in any case: on POSIX under the current C
/// locale's character type (the user's, once main has called setlocale);
/// on Windows, where names are UTF-8, as Windows folds their UTF-16. Make
/// it after setlocale.
class Folder {
 public:
  Folder();

  /// Folds `bytes` into `out`, replacing what it held.
  void fold(std::string_view bytes, Folded& out) const;

  /// Folds `bytes` into `out` one byte per byte when that is exact: when
  /// every byte is ASCII and the locale takes ASCII to ASCII. Returns false
  /// (and `out` is of no use) otherwise.
  bool fold_ascii(std::string_view bytes, std::string& out) const;

 private:
  char32_t ascii_[128];
  bool ascii_stays_ascii_ = true;
};

/// Which directories are candidates for the words of a search, as plain
/// text and in any case:
///   - no word: every directory;
///   - one word: a directory whose own name contains it;
///   - several: the last word is in the directory's own name, and each
///     earlier word, in the order given, is in a component of the path
///     above it, each in a later component than the one before.
/// A word with slashes inside stands for consecutive components: its last
/// part where the word would stand, each earlier part in the directory just
/// above the one of the part after it, each part a substring in any case.
/// Slashes in a row count as one, and those at either end as none; on
/// Windows, where no name holds one, a backslash is a slash too.
///
/// The walk keeps, for each directory, its progress: how many of the
/// earlier words its path holds so far, found as early as they can be,
/// and, of the word it is at, which of its leading parts the components
/// ending with this one hold. What is held so far is a set of lengths, not
/// the longest alone, since a name can go on one run of parts and start
/// another:
///
///   word "a/a/b" on the path a/a/a/b
///     after a        held: "a"                 (length 1)
///     after a/a      held: "a/a", "a"          (2, and 1 anew)
///     after a/a/a    held: "a/a", "a"          ("a/a/a" is no run: 1 went
///                                              on to 2, and 1 anew)
///     at b           "a/a" then b: a candidate
///   Keeping only the longest, 2 at a/a would have failed at the third a
///   and left 1, which b does not go on from.
///
/// A word of k parts has 2^(k-1) such sets, each a progress of its own.
class Matcher {
 public:
  explicit Matcher(const std::vector<std::string>& words);

  /// How many values a directory's progress takes for `words`: the walk
  /// keeps at most kMostProgress of them.
  static std::size_t progress_values(const std::vector<std::string>& words);

  /// The progress of a directory named `name` whose parent's is `progress`
  /// (the starting directory's is 0).
  int advance(int progress, std::string_view name) const;

  /// Whether a directory named `name`, whose parent's progress is
  /// `progress`, is a candidate.
  bool matches(int progress, std::string_view name) const;

  /// How many names at the end of a candidate's path the last word covers:
  /// one, and one more for each slash inside it.
  std::size_t last_names() const { return any_ ? 1 : words_.back().parts.size(); }

 private:
  struct Part {
    Folded folded;
    std::string ascii;  // the same, when it is all ASCII
    bool is_ascii;
  };
  struct Word {
    std::vector<Part> parts;
    int first;  // its first progress: every earlier word's are below it
  };
  Part make_part(std::string_view text) const;
  bool holds(std::string_view name, const Part& part) const;
  // The word that `progress` is at, and the set of its parts held so far.
  std::size_t word_of(int progress, unsigned* held) const;

  Folder folder_;
  std::vector<Word> words_;
  bool any_ = true;    // no word: everything matches
  bool plain_ = true;  // no word has a slash: the progress is a count of words
  // Scratch space for the name being compared, kept to spare allocations.
  mutable Folded name_;
  mutable std::string ascii_name_;
};

/// Whether `word` holds a slash (on Windows, a backslash too): whether it
/// stands for more than one name.
bool has_slash(std::string_view word);

/// The most values a directory's progress may take (Matcher): what the
/// walk has room for.
constexpr std::size_t kMostProgress = 256;

/// Names, each compared whole with a directory's name as Matcher compares
/// text: in any case. Make it after setlocale.
class NameSet {
 public:
  explicit NameSet(const std::vector<std::string>& names);

  /// Whether `name` is one of them.
  bool holds(std::string_view name) const;

 private:
  struct Name {
    Folded folded;
    std::string ascii;  // the same, when each unit is ASCII
    bool is_ascii;
  };

  Folder folder_;
  std::vector<Name> names_;
  // No name of fewer bytes folds to as many units as the shortest has.
  std::size_t shortest_ = SIZE_MAX;
  mutable Folded name_;
  mutable std::string ascii_name_;
};

}  // namespace kav

#endif  // KAV_FINDER_MATCHER_H_
