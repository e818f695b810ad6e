#ifndef KAV_FINDER_WINDOWS_CHILD_H_
#define KAV_FINDER_WINDOWS_CHILD_H_

// The Windows half of the picker's process, for WindowsSession.

#include <windows.h>

#include <string>

namespace kav {

/// Starts the picker `program`, with no arguments, in `folder`. Its
/// standard input is `input` (it inherits it), its output the console's
/// screen (our standard error where there is no console), so that our
/// standard output carries the chosen path only; its errors go to our
/// standard error. It is recorded for the console's handler
/// (windows_signals.h). Returns its process, or null, with `*error` saying
/// why, when it cannot be started.
HANDLE start_child(const std::wstring& program, const std::wstring& folder, HANDLE input, std::string* error);

/// Waits for the end of the process `child` from start_child(), forgets
/// it for the handler and closes it. Returns its exit code.
DWORD wait_child(HANDLE child);

}  // namespace kav

#endif  // KAV_FINDER_WINDOWS_CHILD_H_
