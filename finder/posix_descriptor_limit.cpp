#include "posix_descriptor_limit.h"

#include <sys/resource.h>

namespace kav {

namespace {

// More than this is never worth it, and each one kept costs memory.
constexpr rlim_t kMostDescriptors = 1 << 16;

// The limit we started with, once raise_descriptor_limit() has raised it.
bool limit_raised = false;
rlimit limit_before{};

}  // namespace

std::size_t raise_descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 256;
  rlim_t wanted = limit.rlim_max;
  if (wanted == RLIM_INFINITY || wanted > kMostDescriptors) wanted = kMostDescriptors;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
    rlimit raised = limit;
    raised.rlim_cur = wanted;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
      limit_before = limit;
      limit_raised = true;
      limit = raised;
    }
  }
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kMostDescriptors) return kMostDescriptors;
  return static_cast<std::size_t>(limit.rlim_cur);
}

void restore_descriptor_limit() {
  if (limit_raised) (void)::setrlimit(RLIMIT_NOFILE, &limit_before);
}

}  // namespace kav
