// The POSIX half of cpu_count.h: the affinity mask, else the CPUs online.

#include <unistd.h>

#ifdef __linux__
#include <sched.h>
#endif

#include "cpu_count.h"

namespace kav {

int usable_cpus() {
#ifdef __linux__
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (::sched_getaffinity(0, sizeof mask, &mask) == 0) {
    const int count = CPU_COUNT(&mask);
    if (count > 0) return count;
  }
#endif
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace kav
