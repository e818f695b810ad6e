#ifndef KAV_FINDER_WINDOWS_TEXT_H_
#define KAV_FINDER_WINDOWS_TEXT_H_

// Text between Windows' UTF-16 and the bytes the finder works on. Names are
// kept as UTF-8; a lone surrogate, which NTFS allows in a name, is kept the
// way UTF-8 would write it if it were allowed (WTF-8), so every name goes
// back to exactly the UTF-16 it came from.

#include <windows.h>

#include <string>
#include <string_view>

namespace kav {

/// `wide` as UTF-8, lone surrogates included.
std::string to_utf8(std::wstring_view wide);

/// `bytes` (UTF-8, lone surrogates included) as UTF-16; a byte that starts
/// no character becomes U+FFFD.
std::wstring to_utf16(std::string_view bytes);

/// `utf8` in the code page `code_page` into `out`. Returns false when the
/// code page cannot hold it exactly: when no character, or only a best fit
/// or a default one, would stand for one of its characters.
bool to_code_page(unsigned code_page, std::string_view utf8, std::string& out);

/// `bytes` in the code page `code_page` as UTF-16 into `*wide`. Returns
/// false when they are no text of that code page.
bool from_code_page(unsigned code_page, std::string_view bytes, std::wstring* wide);

/// The system's text for the error `code`, without its line end.
std::string system_message(DWORD code);

}  // namespace kav

#endif  // KAV_FINDER_WINDOWS_TEXT_H_
