#include "windows_signals.h"

#include <atomic>

#include "picker_handoff.h"
#include "windows_sweep.h"

namespace kav {

namespace {

// What the console's handler must see, from another thread: plain data
// in static storage, so that nothing is constructed before main.
std::atomic<bool> ctrl_c;
std::atomic<HANDLE> running_picker;
CRITICAL_SECTION leftovers_lock;
wchar_t leftover_folder[32768];

BOOL WINAPI on_console_event(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    // The walk stops and the picker ends (in a console it gets the event
    // too, but not when only we were sent it); then the run ends the usual
    // way, its folder removed.
    ctrl_c = true;
    if (HANDLE picker = running_picker.load(); picker != nullptr) TerminateProcess(picker, 1);
    return TRUE;
  }
  // The console is going, and us with it: end the picker and remove the
  // folder now.
  if (HANDLE picker = running_picker.load(); picker != nullptr) {
    TerminateProcess(picker, 1);
    WaitForSingleObject(picker, 2000);
  }
  remove_recorded_folder();
  return FALSE;
}

}  // namespace

void handle_signals() {
  InitializeCriticalSection(&leftovers_lock);
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

bool interrupted() { return ctrl_c; }

bool make_recorded_folder(const std::wstring& folder, DWORD* failure) {
  if (folder.size() >= sizeof leftover_folder / sizeof leftover_folder[0]) {
    *failure = ERROR_FILENAME_EXCED_RANGE;
    return false;
  }
  EnterCriticalSection(&leftovers_lock);
  const bool made = CreateDirectoryW(folder.c_str(), nullptr) != 0;
  *failure = GetLastError();
  if (made) {
    folder.copy(leftover_folder, folder.size());
    leftover_folder[folder.size()] = L'\0';
  }
  LeaveCriticalSection(&leftovers_lock);
  return made;
}

void record_picker(HANDLE process) { running_picker = process; }

void remove_recorded_folder() {
  EnterCriticalSection(&leftovers_lock);
  if (leftover_folder[0] != L'\0') {
    // Never through a link that someone put in the place of a file of
    // ours; tried again for a while when something still holds one: the
    // picker's handles can outlive the wait on its end for a moment (under
    // Wine), and a virus scanner can open a new file.
    for (int attempt = 0; attempt < 100 && !remove_own_folder(leftover_folder, {kListName, kSelectionName});
         ++attempt) {
      Sleep(20);
    }
    leftover_folder[0] = L'\0';
  }
  LeaveCriticalSection(&leftovers_lock);
}

}  // namespace kav
