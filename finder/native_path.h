#ifndef KAV_FINDER_NATIVE_PATH_H_
#define KAV_FINDER_NATIVE_PATH_H_

#include <string>
#include <string_view>

namespace kav {

// Windows paths as the native API (NtOpenFile) takes them. Plain text, so
// that the tests run on every platform.
//
//   C:\work             -> \??\C:\work              C:\work + src -> \??\C:\work\src
//   C:\                 -> \??\C:\                  C:\ + src     -> \??\C:\src
//   \\host\share\       -> \??\UNC\host\share\      ... + src     -> \??\UNC\host\share\src
//   \\?\C:\long\        -> \??\C:\long
//
// A root keeps its backslash: without it, \??\C: is the volume, not its
// root directory.

/// The absolute Win32 path `top` (C:\work, \\host\share, \\?\C:\work) as
/// the native API names it, without a backslash at its end unless it is a
/// drive's or a share's root.
std::wstring native_top(std::wstring_view top);

/// `name` below the directory `top` (a native_top()), or `top` itself when
/// `name` is empty: one backslash between them, whatever `top` ends in.
std::wstring native_join(std::wstring_view top, std::wstring_view name);

}  // namespace kav

#endif  // KAV_FINDER_NATIVE_PATH_H_
