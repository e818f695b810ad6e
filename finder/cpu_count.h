#ifndef KAV_FINDER_CPU_COUNT_H_
#define KAV_FINDER_CPU_COUNT_H_

namespace kav {

/// How many CPUs this process may run on: those of its affinity mask (as
/// `taskset` or a container's cpuset leave it), else those online; at
/// least 1.
int usable_cpus();

}  // namespace kav

#endif  // KAV_FINDER_CPU_COUNT_H_
