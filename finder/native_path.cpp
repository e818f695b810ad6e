/*
 * Rewrites Win32 paths into native form by text alone, asking nothing of the system. The top is
 * converted once, and names are then joined to the result.
 */
#include "native_path.h"

namespace kav {

namespace {

bool starts_with(std::wstring_view text, std::wstring_view start) {
  return text.substr(0, start.size()) == start;
}

// Whether `path` (native, ending in a backslash) is a root: \??\C:\ or
// \??\UNC\host\share\.
bool is_root(std::wstring_view path) {
  if (path.size() >= 2 && path[path.size() - 2] == L':') return true;
  if (!starts_with(path, L"\\??\\UNC\\")) return false;
  // Drops the 8 characters of the prefix and the final backslash, 9 in all.
  const std::wstring_view below = path.substr(8, path.size() - 9);  // host\share
  const std::size_t separator = below.find(L'\\');
  return separator != std::wstring_view::npos && separator > 0 && separator + 1 < below.size() &&
         below.find(L'\\', separator + 1) == std::wstring_view::npos;
}

}  // namespace

std::wstring native_top(std::wstring_view top) {
  std::wstring native;
  // Tested before the plain double backslash, which this prefix also begins with and which would
  // make it a share.
  if (starts_with(top, L"\\\\?\\")) {
    native = L"\\??\\" + std::wstring(top.substr(4));
  } else if (starts_with(top, L"\\\\")) {
    native = L"\\??\\UNC\\" + std::wstring(top.substr(2));
  } else {
    native = L"\\??\\" + std::wstring(top);
  }
  while (native.size() > 4 && native.back() == L'\\' && !is_root(native)) native.pop_back();
  return native;
}

std::wstring native_join(std::wstring_view top, std::wstring_view name) {
  std::wstring path(top);
  if (name.empty()) return path;
  // A root already ends in a backslash and must not get a second.
  if (path.empty() || path.back() != L'\\') path += L'\\';
  path += name;
  return path;
}

}  // namespace kav
