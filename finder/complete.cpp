#include "complete.h"

#include <set>
#include <string_view>

#include "walk.h"

namespace kav {

namespace {

class Names : public CandidateSink {
 public:
  Names(std::size_t most, char separator, const std::function<bool()>& time_is_up, PathWriter* writer)
      : most_(most), separator_(separator), time_is_up_(time_is_up), writer_(writer) {}

  bool candidate(std::string_view path, bool enterable) override {
    // As the search: not a path the user may not enter.
    if (!enterable) return true;
    LeftOut why{};
    if (writer_ != nullptr && !writer_->write(path, written_, &why)) return true;
    const std::size_t cut = path.rfind(separator_);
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
  if (most == 0) return {};
  Names names(most, separator, time_is_up, writer);
  (void)walk(lister, matcher, names, separator, limits, readers);
  return names.take();
}

std::function<bool()> completion_clock() {
  const auto end = std::chrono::steady_clock::now() + (kCompletionTime - kCompletionEnding);
  return [end] { return std::chrono::steady_clock::now() >= end; };
}

}  // namespace kav
