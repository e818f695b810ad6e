#ifndef KAV_FINDER_CMD_PATH_H_
#define KAV_FINDER_CMD_PATH_H_

#include <cstddef>
#include <string_view>

namespace kav {

/// Why cmd's `cd` would enter another directory than a candidate's, or
/// none at all. Windows reads every path through its own rules before any
/// file system sees it: it drops the dots and blanks that end a name
/// (`trail.` is entered as `trail`), takes a device name for the device
/// (`NUL`, `con.d`), reads `\` and `/` as separators, `:` as a drive or
/// a stream and `*` `?` `<` `>` as a pattern (cd expands `*` and `?`), and
/// cd takes no path longer than its limit. A tree made from Linux, WSL or
/// a share, or seen through Wine, can hold all of these.
enum class CmdPathFault {
  none,
  trailing_dot_or_blank,  // a name ends in a dot or a blank
  reserved_character,     // a name holds one of \ / : * ? < > | "
  device_name,            // a name is a DOS device's, with or without an extension
  too_long,               // the whole path is longer than cd takes
};

/// The characters but the backslash that no name may hold for cmd to
/// enter it as itself. A backslash inside a name cannot reach
/// cmd_path_fault(), whose paths are joined by backslashes: the Windows
/// lister hands one on as a slash.
constexpr const char* kCmdReservedCharacters = "/:*?<>|\"";

/// The longest whole path cd enters, in UTF-16 units: Windows keeps the
/// current directory in MAX_PATH (260) units, a backslash and the final
/// null among them.
constexpr std::size_t kCmdLongestPath = 258;

/// The fault of the candidate `path` (UTF-8 names joined by backslashes,
/// relative to the current directory), or none. `here_units` is the length
/// in UTF-16 units of the current directory as the path is joined to it,
/// its trailing backslash included (3 for `C:\`, 6 for `C:\src\`). The
/// names' faults come before the length's, and of one name's, the end's
/// before a reserved character's before a device's.
CmdPathFault cmd_path_fault(std::string_view path, std::size_t here_units);

/// Whether `name` (UTF-8) is a DOS device's name: CON, PRN, AUX, NUL,
/// CONIN$, CONOUT$, COM0 to COM9 and LPT0 to LPT9 (the superscript digits
/// 1, 2 and 3 too), in any case, alone or before a dot and anything after
/// it, with blanks before the dot or the end. (Windows takes CONIN$ and
/// CONOUT$ with an extension for files of their own; they are left out
/// all the same, which costs nothing.)
bool is_device_name(std::string_view name);

/// The length of `utf8` in UTF-16 units.
std::size_t utf16_units(std::string_view utf8);

}  // namespace kav

#endif  // KAV_FINDER_CMD_PATH_H_
