// Folding under the C library's locale: each character goes to lower case
// with towlower, as fnmatch does for `find -iname`.

#include <cwchar>
#include <cwctype>

#include "matcher.h"

namespace kav {

namespace {

// A byte that starts no valid character becomes a unit that no character
// folds to: above every code point.
constexpr char32_t kLoneByte = 0x110000;

}  // namespace

Folder::Folder() {
  for (int byte = 0; byte < 128; ++byte) {
    const wint_t wide = std::btowc(byte);
    ascii_[byte] =
        wide == WEOF ? kLoneByte + static_cast<char32_t>(byte) : static_cast<char32_t>(std::towlower(wide));
    if (ascii_[byte] >= 0x80) ascii_stays_ascii_ = false;
  }
}

void Folder::fold(std::string_view bytes, Folded& out) const {
  out.clear();
  std::mbstate_t state{};
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte < 0x80) {
      out.push_back(ascii_[byte]);
      ++at;
      continue;
    }
    wchar_t wide = 0;
    const std::size_t used = std::mbrtowc(&wide, bytes.data() + at, bytes.size() - at, &state);
    if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2) || used == 0) {
      out.push_back(kLoneByte + byte);
      state = std::mbstate_t{};
      ++at;
      continue;
    }
    out.push_back(static_cast<char32_t>(std::towlower(static_cast<wint_t>(wide))));
    at += used;
  }
}

}  // namespace kav
