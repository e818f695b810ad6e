#ifndef KAV_TESTS_TEST_CLOCK_H_
#define KAV_TESTS_TEST_CLOCK_H_

#include "progress.h"

namespace kavtest {

/// A clock that moves only as the test says: by hand, through `at`, or by
/// `tick` each time it is read, so that each look at it finds that much
/// time gone.
class ManualClock : public kav::Clock {
 public:
  time_point now() override {
    const time_point then = at;
    at += tick;
    return then;
  }

  time_point at{};
  std::chrono::milliseconds tick{0};
};

}  // namespace kavtest

#endif  // KAV_TESTS_TEST_CLOCK_H_
