#ifndef KAV_FINDER_SETTING_PATH_H_
#define KAV_FINDER_SETTING_PATH_H_

// Paths as a user sets them in a variable on Windows, as kav.cmd takes them
// too: without the double quotes that cmd's `set TMP="C:\My Temp"` keeps
// and no Windows path holds, and only a full path, never one relative to
// the directory being searched. Among them the folder that kav_choose.exe
// makes its own in: TMP, else TEMP, as the system's GetTempPath has it.
// Plain text, so that the tests run on every platform.

#include <string>
#include <string_view>

namespace kav {

/// `value` without its double quotes.
std::string unquoted(std::string_view value);

/// Whether `path` is a full Windows path: a drive's (`C:\...`) or a
/// share's (`\\host\...`).
bool is_full_windows_path(std::string_view path);

/// The temporary folder the settings name, from the values of TMP and
/// TEMP (UTF-8, empty when unset), into `*path`: empty when neither names
/// one, and the system's own default is to be taken. Returns false, with
/// `*error` saying why, when the one that counts is no full path.
bool temp_folder(std::string_view tmp, std::string_view temp, std::string* path, std::string* error);

}  // namespace kav

#endif  // KAV_FINDER_SETTING_PATH_H_
