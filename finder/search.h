#ifndef KAV_FINDER_SEARCH_H_
#define KAV_FINDER_SEARCH_H_

#include <cstddef>
#include <string>
#include <vector>

#include "lister.h"
#include "matcher.h"
#include "passed_over.h"
#include "path_writer.h"
#include "picker_session.h"
#include "progress.h"
#include "walk.h"

namespace kav {

/// How many of the directories that could not be read a search names.
inline constexpr std::size_t kUnreadableNamed = 3;

/// How a search ended.
struct Outcome {
  enum Kind {
    none,     // no candidate
    one,      // exactly one, in `path`: no picker was needed
    picked,   // the user picked `path`
    nothing,  // the user gave up, or the list ran out
    failed,   // `error` says why
  };
  Kind kind = none;
  std::string path;
  /// With `one` or `picked`: the identities that `path` was listed with, as
  /// the walk took them (one; more only where the paths of several
  /// candidates share a hash, see search.cpp); none where the lister could
  /// not tell.
  std::vector<DirectoryId> identities;
  std::string error;
  LeftOutCounts left_out;                  // candidates that were not handed on, by reason
  long unreadable = 0;                     // directories that could not be read
  std::vector<std::string> unreadable_at;  // the paths of the first kUnreadableNamed of them
  bool start_unreadable = false;           // the starting directory itself was one
  long listed = 0;                         // directories listed, readable or not, the start among them
  std::vector<Door> passed_over;           // the first kMostDoors directories passed over
};

/// Walks the tree of `lister` for the candidates of `matcher` and settles
/// on one: none or one without the picker; with two or more, the session
/// begins as soon as a whole first page of them (kPageSize) is known, or
/// else when the walk ends, and each further candidate is handed on as it
/// is found. Paths are written by `writer` when there is one, and stay as
/// they are otherwise. The walk keeps within `limits`. With a `progress`
/// line, it is kept up to date while no picker has begun, and cleared
/// before the session begins and before the search returns.
/// With `readers`, directories are read on them too (see walk()). A
/// candidate the lister says may not be entered is left out, once the
/// writer has taken it. With `first_only`, the walk stops at the first
/// candidate handed on, which is the outcome: no picker is begun. Each
/// candidate's identity is kept as it was listed, for the one chosen
/// (Outcome::identities).
Outcome search(Lister& lister, const Matcher& matcher, PickerSession& session, char separator,
               PathWriter* writer = nullptr, const WalkLimits& limits = {}, Progress* progress = nullptr,
               ReadAhead* readers = nullptr, bool first_only = false);

}  // namespace kav

#endif  // KAV_FINDER_SEARCH_H_
