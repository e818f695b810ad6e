/*
 * Holds, fills and removes the folder that carries the chosen directory to kav.cmd. Holding and
 * writing both derive the folder from the chosen file's path; removal is given the folder itself.
 */
#include "windows_cmd_folder.h"

#include "cmd_call.h"
#include "windows_sweep.h"
#include "windows_text.h"

namespace kav {

namespace {

// `C:\t\a.txt` gives `C:\t`; a bare name gives an empty string, which both callers take as
// failure.
std::wstring folder_of(const std::wstring& file) {
  const std::size_t slash = file.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : file.substr(0, slash);
}

// `bytes` into `file`, made new. Whole or not at all.
bool write_new(const std::wstring& file, std::string_view bytes) {
  HANDLE handle =
      CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Nothing is deleted here: a file that already exists isn't ours.
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  const bool whole = WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) &&
                     wrote == bytes.size();
  const bool closed = CloseHandle(handle) != 0;
  if (whole && closed) return true;
  // Only after the close, since the handle shared nothing, deletion included.
  DeleteFileW(file.c_str());
  return false;
}

}  // namespace

HANDLE hold_cmd_folder(const std::wstring& chosen_file) {
  const std::wstring folder = folder_of(chosen_file);
  if (folder.empty()) return INVALID_HANDLE_VALUE;
  // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS.
  return CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool write_cmd_files(const std::wstring& chosen_file, std::string_view check, std::string_view chosen) {
  const std::wstring folder = folder_of(chosen_file);
  if (folder.empty()) return false;
  const std::wstring check_file = folder + L'\\' + to_utf16(kCmdCheckName);
  if (!write_new(check_file, check)) return false;
  // Written last, so the chosen file never appears without a whole check file.
  if (write_new(chosen_file, chosen)) return true;
  DeleteFileW(check_file.c_str());
  return false;
}

bool remove_cmd_folder(const std::wstring& folder) {
  // Ten tries with nine pauses between them, 180 ms of sleep at least before giving up.
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (attempt > 0) Sleep(20);
    if (remove_own_folder(folder, {kCmdCheckName, kCmdChosenName})) return true;
  }
  return false;
}

}  // namespace kav
