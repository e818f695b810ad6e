#include "complete.h"

#include <set>
#include <string_view>

#include "walk.h"

namespace kav {

namespace {

class Names : public CandidateSink {
 public:
  Names(std::size_t most, char separator) : most_(most), separator_(separator) {}

  bool candidate(std::string_view path) override {
    const std::size_t cut = path.rfind(separator_);
    const std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    if (seen_.emplace(name).second) names_.emplace_back(name);
    return names_.size() < most_;
  }

  void left_out() override {}

  std::vector<std::string> take() { return std::move(names_); }

 private:
  const std::size_t most_;
  const char separator_;
  std::set<std::string, std::less<>> seen_;
  std::vector<std::string> names_;
};

}  // namespace

std::vector<std::string> complete_names(Lister& lister, const Matcher& matcher, std::size_t most,
                                        char separator, const WalkLimits& limits) {
  if (most == 0) return {};
  Names names(most, separator);
  (void)walk(lister, matcher, names, separator, limits);
  return names.take();
}

}  // namespace kav
