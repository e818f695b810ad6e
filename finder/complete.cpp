/*
 * Gathers the names for a word by running the walk with a sink that cuts each candidate path to
 * its last components. The sink drops repeats and steers the walk through its return values: false
 * once enough names are held or the time is up. Whatever was gathered by then is moved out as the
 * answer.
 */
#include "complete.h"

#include <set>
#include <string_view>

#include "walk.h"

namespace kav {

namespace {

class Names : public CandidateSink {
 public:
  Names(std::size_t most, char separator, std::size_t last_names, const std::function<bool()>& time_is_up,
        PathWriter* writer)
      : most_(most),
        separator_(separator),
        last_names_(last_names),
        time_is_up_(time_is_up),
        writer_(writer) {}

  // No identity is needed: nothing is entered.
  bool candidate(std::string_view path, bool enterable, const DirectoryId* listed) override {
    (void)listed;
    // As the search: not a path the user may not enter.
    if (!enterable) return true;
    LeftOut why{};
    // A path the writer turns down is passed over without counting towards most_; the reason is
    // not used.
    if (writer_ != nullptr && !writer_->write(path, written_, &why)) return true;
    // As many names from the end as the word covers (slashes and all).
    std::size_t cut = path.size();
    // With last_names_ 2, "a/crates/bevy" moves cut from 13 to 8 to 1, leaving "crates/bevy"; a
    // path with too few separators reaches npos and is kept whole.
    for (std::size_t left = last_names_; left > 0 && cut != std::string_view::npos; --left) {
      cut = cut == 0 ? std::string_view::npos : path.rfind(separator_, cut - 1);
    }
    const std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    if (seen_.emplace(name).second) names_.emplace_back(name);
    return names_.size() < most_;
  }

  void left_out() override {}

  bool listed() override { return !time_is_up_ || !time_is_up_(); }
  bool waiting() override { return listed(); }

  std::vector<std::string> take() { return std::move(names_); }

 private:
  const std::size_t most_;
  const char separator_;
  const std::size_t last_names_;
  // Held by reference, so the caller's function must outlive the walk.
  const std::function<bool()>& time_is_up_;
  PathWriter* writer_;
  std::string written_;
  std::set<std::string, std::less<>> seen_;
  std::vector<std::string> names_;
};

}  // namespace

std::vector<std::string> complete_names(Lister& lister, const Matcher& matcher, std::size_t most,
                                        char separator, const WalkLimits& limits,
                                        const std::function<bool()>& time_is_up, PathWriter* writer,
                                        ReadAhead* readers) {
  // The sink compares its count only after adding a name, so a limit of 0 would still yield one.
  if (most == 0) return {};
  Names names(most, separator, matcher.last_names(), time_is_up, writer);
  (void)walk(lister, matcher, names, separator, limits, readers);
  return names.take();
}

std::function<bool()> completion_clock() {
  // The end is fixed here, 200 - 15 = 185 ms from this call, not from the first time it is asked.
  const auto end = std::chrono::steady_clock::now() + (kCompletionTime - kCompletionEnding);
  return [end] { return std::chrono::steady_clock::now() >= end; };
}

}  // namespace kav
