#ifndef KAV_FINDER_WINDOWS_CHILD_H_
#define KAV_FINDER_WINDOWS_CHILD_H_

#include <windows.h>

#include <string>

namespace kav {

/// Runs the picker `program`, with no arguments, in `folder`, and waits
/// for its end. Its standard input is ours, its output the console's
/// screen (our standard error where there is no console), so that our
/// standard output carries the chosen path only; its errors go to our
/// standard error. It is recorded for the console's handler while it runs
/// (windows_signals.h). Returns false, with `*error` saying why, when it
/// cannot be started; otherwise its exit code is in `*status`.
bool run_child(const std::wstring& program, const std::wstring& folder, DWORD* status, std::string* error);

}  // namespace kav

#endif  // KAV_FINDER_WINDOWS_CHILD_H_
