#ifndef KAV_FINDER_CONTROL_TEXT_H_
#define KAV_FINDER_CONTROL_TEXT_H_

#include <string>
#include <string_view>

namespace kav {

/// Whether `text` holds a C1 control character (U+0080 to U+009F), which a
/// terminal may act on as it does on an escape sequence: a CSI (U+009B)
/// can erase a line of the picker's page and write a faked entry. Where the
/// console's encoding is UTF-8 (`utf8`) such a character is the two bytes
/// C2 80 to C2 9F; in an 8-bit character set it is one byte, 0x80 to 0x9F.
/// The C0 controls (bytes 1 to 31 and 127) are the walk's to leave out.
bool holds_c1_control(std::string_view text, bool utf8);

/// `text` as a terminal may be given it: each control character in it, C0
/// (bytes 1 to 31, and NUL), DEL (127) and C1 as holds_c1_control() reads
/// them (in UTF-8 the two bytes of one are one character), becomes one '?'.
std::string controls_shown(std::string_view text, bool utf8);

}  // namespace kav

#endif  // KAV_FINDER_CONTROL_TEXT_H_
