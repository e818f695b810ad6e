// Folding as Windows compares names in any case: each UTF-16 unit of the
// name in upper case, as the invariant locale has it.

#include <windows.h>

#include <string>

#include "matcher.h"
#include "windows_text.h"

namespace kav {

namespace {

std::wstring upper(const std::wstring& wide) {
  if (wide.empty()) return wide;
  const int length = static_cast<int>(wide.size());
  const int size = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), length, nullptr, 0,
                                 nullptr, nullptr, 0);
  if (size <= 0) return wide;
  std::wstring folded(static_cast<std::size_t>(size), L'\0');
  LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), length, folded.data(), size, nullptr,
                nullptr, 0);
  return folded;
}

}  // namespace

Folder::Folder() {
  for (int byte = 0; byte < 128; ++byte) {
    const std::wstring folded = upper(std::wstring(1, static_cast<wchar_t>(byte)));
    ascii_[byte] = folded.size() == 1 ? static_cast<char32_t>(folded[0]) : static_cast<char32_t>(byte);
    if (ascii_[byte] >= 0x80 || folded.size() != 1) ascii_stays_ascii_ = false;
  }
}

// The same member as on POSIX, where it needs the table; here it does not.
// NOLINTNEXTLINE(readability-convert-member-functions-to-static)
void Folder::fold(std::string_view bytes, Folded& out) const {
  const std::wstring folded = upper(to_utf16(bytes));
  out.assign(folded.begin(), folded.end());
}

}  // namespace kav
