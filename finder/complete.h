#ifndef KAV_FINDER_COMPLETE_H_
#define KAV_FINDER_COMPLETE_H_

#include <cstddef>
#include <string>
#include <vector>

#include "lister.h"
#include "matcher.h"
#include "walk.h"

namespace kav {

/// The names that completing a word offers: each distinct last component of
/// the candidates of `matcher`, in the candidates' order (shallowest first),
/// at most `most` of them. The walk stops as soon as it has them all, so it
/// reads only as many levels as it needs, and keeps within `limits` as the
/// search does. Candidates whose paths hold a control character are not
/// offered.
std::vector<std::string> complete_names(Lister& lister, const Matcher& matcher, std::size_t most,
                                        char separator, const WalkLimits& limits = {});

}  // namespace kav

#endif  // KAV_FINDER_COMPLETE_H_
