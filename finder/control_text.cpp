#include "control_text.h"

#include <algorithm>

namespace kav {

bool holds_c1_control(std::string_view text, bool utf8) {
  if (!utf8) {
    return std::any_of(text.begin(), text.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return byte >= 0x80 && byte <= 0x9f;
    });
  }
  // C2 is never a continuation byte, so wherever it stands it begins a
  // character; a terminal reads C2 80 to C2 9F as a C1 control even after
  // a broken sequence.
  for (std::size_t at = text.find('\xc2'); at != std::string_view::npos; at = text.find('\xc2', at + 1)) {
    if (at + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[at + 1]);
      if (next >= 0x80 && next <= 0x9f) return true;
    }
  }
  return false;
}

std::string controls_shown(std::string_view text, bool utf8) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 32 || byte == 127 || (!utf8 && byte >= 0x80 && byte <= 0x9f)) {
      shown.push_back('?');
    } else if (utf8 && byte == 0xc2 && at + 1 < text.size() &&
               static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[at + 1]) <= 0x9f) {
      shown.push_back('?');
      ++at;
    } else {
      shown.push_back(text[at]);
    }
  }
  return shown;
}

}  // namespace kav
