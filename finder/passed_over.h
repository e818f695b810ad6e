#ifndef KAV_FINDER_PASSED_OVER_H_
#define KAV_FINDER_PASSED_OVER_H_

#include <cstddef>
#include <string>
#include <vector>

#include "lister.h"
#include "matcher.h"
#include "walk.h"

namespace kav {

// A search that finds nothing says what it passed over would have matched:
// "1 hidden directory matches: kav -H workflows". The walk learns of the
// hidden directories and the links it passes over from the listings it
// reads anyway (CandidateSink::passed_over()); only after a miss, and only
// below those, does a second look read anything, within kMoreListed
// directories, so that a miss costs little more than it did:
//
//   walk:        src/  lib/  .github/ (passed over, noted)  docs -> ../d (noted)
//   miss, then:  .github/ and .github/workflows read:  1 hidden directory
//                ../d read through the link:           0 through links

/// A directory the walk passed over: a hidden one, or a symbolic link.
struct Door {
  std::string path;   // relative to the start, names joined by the separator
  bool link;          // a symbolic link, not a hidden directory
  int progress;       // its parent's progress (Matcher)
  std::size_t depth;  // levels below the start
};

/// How many doors a search keeps.
inline constexpr std::size_t kMostDoors = 4096;

/// How many directories the look below the doors lists at most.
inline constexpr long kMoreListed = 1000;

/// How many candidates of `matcher` lie at and below those of `doors` that
/// are links (`links`) or hidden directories, as a walk within `limits`
/// (which say how hidden directories and links are taken below) would
/// find them, reading with `lister` (which must follow links for doors
/// that are links) no more than `most_listed` directories: each a
/// directory at most once, by its identity where the lister tells it.
/// `separator` joins the names of the doors' paths.
long count_below(Lister& lister, const Matcher& matcher, const std::vector<Door>& doors, bool links,
                 char separator, const WalkLimits& limits, long most_listed = kMoreListed);

}  // namespace kav

#endif  // KAV_FINDER_PASSED_OVER_H_
