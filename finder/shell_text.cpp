#include "shell_text.h"

namespace kav {

bool is_utf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
      ++at;
      continue;
    }
    // The number of bytes after the lead and the smallest and largest
    // value the second may have: this rules out overlong forms (E0 80..9F,
    // F0 80..8F), surrogates (ED A0..BF) and what lies past U+10FFFF (F4
    // 90..BF, F5..FF).
    std::size_t more = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (bytes.size() - at <= more) return false;
    for (std::size_t i = 1; i <= more; ++i) {
      const auto next = static_cast<unsigned char>(bytes[at + i]);
      if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return false;
    }
    at += more + 1;
  }
  return true;
}

bool shell_takes(ShellText text, char separator, std::string_view path, LeftOut* why) {
  if (text == ShellText::bytes) return true;
  if (!is_utf8(path)) {
    *why = LeftOut::not_utf8;
    return false;
  }
  // A name on Windows holds none of these, and \ there is the separator.
  if (text == ShellText::pwsh && separator != '\\' && path.find_first_of("*?\\") != std::string_view::npos) {
    *why = LeftOut::pwsh_wildcard;
    return false;
  }
  return true;
}

bool ShellTextWriter::write(std::string_view path, std::string& out, LeftOut* why) {
  if (!shell_takes(text_, separator_, path, why)) return false;
  if (next_ != nullptr) return next_->write(path, out, why);
  out.assign(path);
  return true;
}

}  // namespace kav
