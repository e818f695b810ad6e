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
/// The walk keeps, for each directory, its progress: how many of the
/// earlier words its path holds so far, found as early as they can be.
class Matcher {
 public:
  explicit Matcher(const std::vector<std::string>& words);

  /// The progress of a directory named `name` whose parent's is `progress`
  /// (the starting directory's is 0).
  int advance(int progress, std::string_view name) const;

  /// Whether a directory named `name`, whose parent's progress is
  /// `progress`, is a candidate.
  bool matches(int progress, std::string_view name) const;

 private:
  struct Word {
    Folded folded;
    std::string ascii;  // the same, when it is all ASCII
    bool is_ascii;
  };
  Word make_word(std::string_view text) const;
  bool holds(std::string_view name, const Word& word) const;

  Folder folder_;
  std::vector<Word> earlier_;
  Word last_;
  bool any_ = true;  // no word: everything matches
  // Scratch space for the name being compared, kept to spare allocations.
  mutable Folded name_;
  mutable std::string ascii_name_;
};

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
