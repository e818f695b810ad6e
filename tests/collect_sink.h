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
  bool candidate(std::string_view path, bool enterable, const kav::DirectoryId* listed) override {
    paths.emplace_back(path);
    if (!enterable) unenterable.emplace_back(path);
    if (identify) identities.push_back(shown(listed));
    return stop_after == 0 || paths.size() < stop_after;
  }
  void left_out() override { ++left; }
  bool identities_wanted() const override { return identify; }

  /// An identity as `identities` holds it: "DEVICE:INODE", or "-" for none.
  static std::string shown(const kav::DirectoryId* id) {
    return id == nullptr ? "-" : std::to_string(id->device) + ":" + std::to_string(id->inode);
  }

  std::vector<std::string> paths;
  std::vector<std::string> unenterable;  // of paths, those the lister said may not be entered
  std::vector<std::string> identities;   // with `identify`: of paths, each one's as it was listed
  long left = 0;
  std::size_t stop_after = 0;
  bool identify = false;  // candidates are wanted with their identities
};

}  // namespace kavtest

#endif  // KAV_TESTS_COLLECT_SINK_H_
