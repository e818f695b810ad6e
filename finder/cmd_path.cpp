/*
 * Checks a backslash-separated path and reports the first fault found, going through its names
 * from the left. cmd_path_fault() tests each name's last character, then reserved characters, then
 * device names, and measures the whole path in UTF-16 units only after that. So a path both too
 * long and badly named is reported for the name.
 */
#include "cmd_path.h"

#include <algorithm>

namespace kav {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Only `name` is folded, so `upper_case` must be given in capitals.
bool same_letters(std::string_view name, std::string_view upper_case) {
  if (name.size() != upper_case.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (upper(name[i]) != upper_case[i]) return false;
  }
  return true;
}

// A digit of a COM or LPT device: 0 to 9, or superscript 1, 2 or 3
// (U+00B9, U+00B2, U+00B3), which Windows counts as digits here.
bool is_device_digit(std::string_view digit) {
  if (digit.size() == 1) return digit[0] >= '0' && digit[0] <= '9';
  return digit == "\xc2\xb9" || digit == "\xc2\xb2" || digit == "\xc2\xb3";
}

}  // namespace

bool is_device_name(std::string_view name) {
  // Only what precedes the first dot counts, less its trailing blanks: "nul.txt" and "con .log"
  // are both device names.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  if (base.size() < 3) return false;
  const std::string_view stem = base.substr(0, 3);
  const std::string_view rest = base.substr(3);
  if (same_letters(base, "CONIN$") || same_letters(base, "CONOUT$")) return true;
  if (rest.empty()) {
    return same_letters(stem, "CON") || same_letters(stem, "PRN") || same_letters(stem, "AUX") ||
           same_letters(stem, "NUL");
  }
  return (same_letters(stem, "COM") || same_letters(stem, "LPT")) && is_device_digit(rest);
}

std::size_t utf16_units(std::string_view utf8) {
  std::size_t units = 0;
  for (const char c : utf8) {
    // The two bytes of U+00E9 count as 1 unit, the four of U+1F600 as 2.
    const auto byte = static_cast<unsigned char>(c);
    // A lead byte starts a character; one of four bytes needs a surrogate pair.
    if ((byte & 0xc0) != 0x80) ++units;
    if (byte >= 0xf0) ++units;
  }
  return units;
}

CmdPathFault cmd_path_fault(std::string_view path, std::size_t here_units) {
  std::size_t start = 0;
  while (start <= path.size()) {
    // At the last name find() gives npos, which min() turns into the path's length.
    const std::size_t end = std::min(path.find('\\', start), path.size());
    const std::string_view name = path.substr(start, end - start);
    // This refuses "." and ".." as names too, so "..\x" gives trailing_dot_or_blank.
    if (!name.empty() && (name.back() == '.' || name.back() == ' '))
      return CmdPathFault::trailing_dot_or_blank;
    if (name.find_first_of(kCmdReservedCharacters) != std::string_view::npos)
      return CmdPathFault::reserved_character;
    if (is_device_name(name)) return CmdPathFault::device_name;
    start = end + 1;
  }
  // A sum equal to the limit still passes.
  if (here_units + utf16_units(path) > kCmdLongestPath) return CmdPathFault::too_long;
  return CmdPathFault::none;
}

}  // namespace kav
