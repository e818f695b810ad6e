#ifndef KAV_FINDER_POSIX_DESCRIPTOR_LIMIT_H_
#define KAV_FINDER_POSIX_DESCRIPTOR_LIMIT_H_

// The process's limit on open descriptors on POSIX: raised for the walk,
// which keeps many directories open, and given back to the picker, which
// must start with the limits the user gave.

#include <cstddef>

namespace kav {

/// Raises the soft limit on open descriptors as far as the hard one allows
/// (up to a point), and returns it; 256 when the limit cannot be read.
std::size_t raise_descriptor_limit();

/// Gives back the soft limit that raise_descriptor_limit() raised: in a
/// child just forked, before it runs another program. Safe after fork.
void restore_descriptor_limit();

}  // namespace kav

#endif  // KAV_FINDER_POSIX_DESCRIPTOR_LIMIT_H_
