#ifndef KAV_FINDER_COMPLETE_H_
#define KAV_FINDER_COMPLETE_H_

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "lister.h"
#include "matcher.h"
#include "path_writer.h"
#include "walk.h"

namespace kav {

/// How long completion takes at most: the user waits on it at the prompt.
/// What it has found by then is offered.
constexpr std::chrono::milliseconds kCompletionTime{200};

/// How much of kCompletionTime is left, once the walk stops, for what
/// comes before and after it: starting, answering and ending.
constexpr std::chrono::milliseconds kCompletionEnding{15};

/// How many directories completion reads one at a time, each once it needs
/// it, before readers read ahead of it: most completions stop sooner, and
/// need no more.
constexpr std::size_t kCompletionAlone = 64;

/// The names that completing a word offers: each distinct last component of
/// the candidates of `matcher` (as many last components as the last word
/// covers, joined by `separator`, when it has slashes: "crates/bevy_pbr"
/// for "crates/bevy"), in the candidates' order (shallowest first),
/// at most `most` of them. The walk stops as soon as it has them all, so it
/// reads only as many levels as it needs, and keeps within `limits` as the
/// search does; it stops too as soon as `time_is_up` (when given; asked
/// after each directory) says so. Only the candidates that a search would
/// hand on give their names: not those whose paths hold a control
/// character, nor those the lister says the user may not enter, nor, when
/// there is a `writer`, those it leaves out (as the search's writer does:
/// paths the terminal would not show as they are, paths too long to
/// enter).
///
/// With `readers`, directories are read on them (see walk()), and the time
/// is asked while the walk waits for one too: a read that hangs does not
/// hold the answer, which comes without waiting for that read.
std::vector<std::string> complete_names(Lister& lister, const Matcher& matcher, std::size_t most,
                                        char separator, const WalkLimits& limits = {},
                                        const std::function<bool()>& time_is_up = nullptr,
                                        PathWriter* writer = nullptr, ReadAhead* readers = nullptr);

/// A time_is_up for complete_names(): true from kCompletionTime less
/// kCompletionEnding on.
std::function<bool()> completion_clock();

}  // namespace kav

#endif  // KAV_FINDER_COMPLETE_H_
