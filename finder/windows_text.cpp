/*
 * Carries text between UTF-16, UTF-8 and the code pages Windows knows. The two UTF converters are
 * written by hand because they must let lone surrogates through, which a strict conversion would
 * refuse or replace. The code page functions leave the work to the system and report failure
 * instead of substituting characters. to_code_page() reaches UTF-16 through to_utf16(), and
 * system_message() returns its text through to_utf8(). Nothing is shared between calls.
 */
#include "windows_text.h"

#include <vector>

namespace kav {

std::string to_utf8(std::wstring_view wide) {
  std::string bytes;
  bytes.reserve(wide.size());
  for (std::size_t at = 0; at < wide.size(); ++at) {
    char32_t unit = wide[at];
    // Only a high surrogate directly followed by a low one is joined: D83D DE00 gives 0x10000 +
    // 0xF400 + 0x200 = 0x1F600. A lone one keeps its value and takes the three-byte branch below,
    // so D800 becomes ED A0 80.
    if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < wide.size() && wide[at + 1] >= 0xDC00 &&
        wide[at + 1] <= 0xDFFF) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (wide[at + 1] - 0xDC00);
      ++at;
    }
    if (unit < 0x80) {
      bytes += static_cast<char>(unit);
    } else if (unit < 0x800) {
      bytes += static_cast<char>(0xC0 | (unit >> 6));
      bytes += static_cast<char>(0x80 | (unit & 0x3F));
    } else if (unit < 0x10000) {
      bytes += static_cast<char>(0xE0 | (unit >> 12));
      bytes += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      bytes += static_cast<char>(0xF0 | (unit >> 18));
      bytes += static_cast<char>(0x80 | ((unit >> 12) & 0x3F));
      bytes += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      bytes += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return bytes;
}

std::wstring to_utf16(std::string_view bytes) {
  std::wstring wide;
  wide.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    int more = 0;
    char32_t unit = 0;
    if (lead < 0x80) {
      unit = lead;
    } else if (lead >= 0xC2 && lead < 0xE0) {
      more = 1;
      unit = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      more = 2;
      unit = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      more = 3;
      unit = lead & 0x07;
    } else {
      wide += L'\xFFFD';
      ++at;
      continue;
    }
    // The last byte needed must lie inside the input before the loop reads any of them.
    bool whole = at + static_cast<std::size_t>(more) < bytes.size();
    for (int i = 1; whole && i <= more; ++i) {
      const auto next = static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
      if ((next & 0xC0) != 0x80) {
        whole = false;
      } else {
        unit = (unit << 6) | (next & 0x3F);
      }
    }
    // Overlong forms and values past 10FFFF are refused, but D800 to DFFF are let through on
    // purpose, as to_utf8() writes them. Only the lead is skipped, so E2 82 41 gives U+FFFD twice,
    // then A.
    if (!whole || (more == 2 && unit < 0x800) || (more == 3 && (unit < 0x10000 || unit > 0x10FFFF))) {
      wide += L'\xFFFD';
      ++at;
      continue;
    }
    at += static_cast<std::size_t>(more) + 1;
    if (unit >= 0x10000) {
      unit -= 0x10000;
      wide += static_cast<wchar_t>(0xD800 + (unit >> 10));
      wide += static_cast<wchar_t>(0xDC00 + (unit & 0x3FF));
    } else {
      wide += static_cast<wchar_t>(unit);
    }
  }
  return wide;
}

bool to_code_page(unsigned code_page, std::string_view utf8, std::string& out) {
  const std::wstring wide = to_utf16(utf8);
  out.clear();
  // The system call treats a length of zero as an error, so empty text is answered here.
  if (wide.empty()) return true;
  const int length = static_cast<int>(wide.size());
  // Best fit is what maps Ł to L; without it, and with the round trip
  // checked, only an exact conversion is taken.
  const DWORD flags = code_page == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL defaulted = FALSE;
  // For UTF-8 the system call fails unless this pointer is null.
  BOOL* used_default = code_page == CP_UTF8 ? nullptr : &defaulted;
  const int size =
      WideCharToMultiByte(code_page, flags, wide.data(), length, nullptr, 0, nullptr, used_default);
  if (size <= 0 || defaulted) return false;
  out.resize(static_cast<std::size_t>(size));
  if (WideCharToMultiByte(code_page, flags, wide.data(), length, out.data(), size, nullptr, nullptr) !=
      size) {
    return false;
  }
  // `out` is already filled here, so it can hold bytes even when the result is false.
  std::wstring back(wide.size() + 8, L'\0');
  const int back_size = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, out.data(), size, back.data(),
                                            static_cast<int>(back.size()));
  return back_size == length && back.compare(0, wide.size(), wide) == 0;
}

bool from_code_page(unsigned code_page, std::string_view bytes, std::wstring* wide) {
  wide->clear();
  if (bytes.empty()) return true;
  const int length = static_cast<int>(bytes.size());
  const int size = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
  if (size <= 0) return false;
  wide->resize(static_cast<std::size_t>(size));
  return MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, bytes.data(), length, wide->data(), size) ==
         size;
}

std::string system_message(DWORD code) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own buffer in `text`, to be released
  // with LocalFree. IGNORE_INSERTS leaves placeholders such as %1 alone, as no arguments are
  // passed.
  const DWORD size = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = size > 0 ? to_utf8(std::wstring_view(text, size)) : "error " + std::to_string(code);
  if (text != nullptr) LocalFree(text);
  // The final full stop goes too: "Access is denied.\r\n" becomes "Access is denied".
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                              message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

}  // namespace kav
