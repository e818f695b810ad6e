#ifndef KAV_TESTS_COLLECT_SINK_H_
#define KAV_TESTS_COLLECT_SINK_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "walk.h"

namespace kavtest {

/// Keeps what a walk hands on; stops it after `stop_after` candidates when
/// that is not 0.
class Collect : public kav::CandidateSink {
 public:
  bool candidate(std::string_view path, bool enterable) override {
    paths.emplace_back(path);
    if (!enterable) unenterable.emplace_back(path);
    return stop_after == 0 || paths.size() < stop_after;
  }
  void left_out() override { ++left; }

  std::vector<std::string> paths;
  std::vector<std::string> unenterable;  // of paths, those the lister said may not be entered
  long left = 0;
  std::size_t stop_after = 0;
};

}  // namespace kavtest

#endif  // KAV_TESTS_COLLECT_SINK_H_
