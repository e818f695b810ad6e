#ifndef KAV_FINDER_WINDOWS_CMD_FOLDER_H_
#define KAV_FINDER_WINDOWS_CMD_FOLDER_H_

// kav.cmd's folder, from kav_choose.exe's side (cmd_call.h says what it
// holds): held while we run, the chosen directory written into it, and
// removed at kav.cmd's end.

#include <windows.h>

#include <string>
#include <string_view>

namespace kav {

/// Holds the folder that `chosen_file` lies in for as long as we run,
/// without sharing its removal, so that no other run takes it for a dead
/// one (windows_sweep.h). Returns the handle, which the process's end
/// closes, or INVALID_HANDLE_VALUE when it cannot be held.
HANDLE hold_cmd_folder(const std::wstring& chosen_file);

/// Writes `check` into kav_check.txt beside `chosen_file`, then `chosen`
/// into `chosen_file`, each made new: kav.cmd's folder holds nothing else,
/// and a file put there by another is never written through. Returns
/// false, with neither file left, unless both were written whole.
bool write_cmd_files(const std::wstring& chosen_file, std::string_view check, std::string_view chosen);

/// Removes kav.cmd's folder `folder` (a full path) and its two files, as
/// windows_sweep.h's remove_own_folder removes a run's own, tried again
/// for a moment while something still holds a file of it (under Wine the
/// handles of the run that wrote them can outlive its end). Returns false
/// when it is still there then.
bool remove_cmd_folder(const std::wstring& folder);

}  // namespace kav

#endif  // KAV_FINDER_WINDOWS_CMD_FOLDER_H_
