#ifndef KAV_FINDER_WINDOWS_SIGNALS_H_
#define KAV_FINDER_WINDOWS_SIGNALS_H_

// Process-wide handling of the console's signals on Windows (Ctrl-C,
// Ctrl-Break, the console closing), and what they must clean up: the
// private folder with its two files, and the picker. What the handler
// reads, on a thread of its own, is plain data in static storage.

#include <windows.h>

#include <string>

namespace kav {

/// Makes Ctrl-C and Ctrl-Break stop the walk and end the recorded picker
/// (which gets them too) without ending kav_choose before it has removed
/// its folder, and a console that closes remove the recorded folder at
/// once. Call first thing in main.
void handle_signals();

/// Whether Ctrl-C or Ctrl-Break came.
bool interrupted();

/// Makes the folder `folder` and records it, with the list file and the
/// selection file in it, for the handler to remove: both at once, so that
/// the handler sees it made and recorded or neither. Returns false, with
/// `*failure` the system's error, when it cannot be made or recorded.
bool make_recorded_folder(const std::wstring& folder, DWORD* failure);

/// Records the picker's process for the handler to end; null when there
/// is none any more.
void record_picker(HANDLE process);

/// Removes the recorded folder now, with its two files, and forgets it.
void remove_recorded_folder();

}  // namespace kav

#endif  // KAV_FINDER_WINDOWS_SIGNALS_H_
