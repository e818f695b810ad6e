// The Windows half of cpu_count.h.

#include <windows.h>

#include "cpu_count.h"

namespace kav {

int usable_cpus() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0) {
    int count = 0;
    // Each step clears the lowest set bit, so a mask of binary 1011 counts 3.
    for (; process != 0; process &= process - 1) ++count;
    return count;
  }
  // Reached when the call fails or gives an empty mask.
  const DWORD active = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return active > 0 ? static_cast<int>(active) : 1;
}

}  // namespace kav
