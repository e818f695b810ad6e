#include "windows_sweep.h"

#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "cmd_call.h"
#include "picker_handoff.h"
#include "windows_paths.h"
#include "windows_text.h"

namespace kav {

namespace {

// kav_choose.exe's folders: ".kav." and eight hexadecimal digits.
bool is_run_folder(const wchar_t* name) {
  if (std::wcsncmp(name, L".kav.", 5) != 0 || std::wcslen(name) != 13) return false;
  for (const wchar_t* digit = name + 5; *digit != L'\0'; ++digit) {
    if (!std::iswxdigit(*digit)) return false;
  }
  return true;
}

// In 100 ns units, as FILETIME counts.
constexpr unsigned long long kMinute = 60ULL * 10000000;
// A folder of kav_choose.exe without a list file is taken for one being
// made until it is this old.
constexpr unsigned long long kMakingAtMost = 10 * kMinute;
// kav.cmd's folder, when no kav_choose.exe holds it, is between kav.cmd's
// steps (made and not yet handed on, or written and not yet read) until
// it has been left unchanged this long; each step takes far less.
constexpr unsigned long long kCmdStepAtMost = kMinute;

unsigned long long as_number(const FILETIME& time) {
  return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Opened for removal, as itself: a file shared with no one, a folder
// without sharing its removal. Fails (ERROR_SHARING_VIOLATION) while
// anyone else holds the file, or the folder without sharing its removal.
HANDLE open_alone(const std::wstring& path, bool directory) {
  return CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | (directory ? FILE_LIST_DIRECTORY : 0),
                     directory ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0, nullptr, OPEN_EXISTING,
                     FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool remove_open(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// Whether the folder open as `folder` holds nothing but some of `files`.
// Read through that handle: it shares not its removal, which any other
// opening of the folder would want to share.
bool holds_only(HANDLE folder, const std::vector<const char*>& files) {
  alignas(8) char buffer[8192];
  for (FILE_INFO_BY_HANDLE_CLASS next = FileFullDirectoryRestartInfo;; next = FileFullDirectoryInfo) {
    if (!GetFileInformationByHandleEx(folder, next, buffer, sizeof buffer)) {
      return GetLastError() == ERROR_NO_MORE_FILES;
    }
    for (std::size_t at = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_FULL_DIR_INFO*>(buffer + at);
      const std::string name =
          to_utf8(std::wstring_view(entry->FileName, entry->FileNameLength / sizeof(wchar_t)));
      bool ours = name == "." || name == "..";
      for (const char* file : files) ours = ours || name == file;
      if (!ours) return false;
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }
}

// What a folder of ours holds, and how a live run's is told.
struct Kind {
  std::vector<const char*> files;  // the only names it may hold
  bool first_held;                 // the live run holds its first file; else the folder itself
  unsigned long long moments;      // how long it may be in a first or in-between moment
};

// Removes the folder `name` in `temp` (whose final path is `temp_final`),
// of `kind`, when it is a dead run's: unchanged since `since`, at `now`.
void remove_folder(const std::wstring& temp, const std::wstring& temp_final, const wchar_t* name,
                   const Kind& kind, unsigned long long since, unsigned long long now) {
  // Its removal not shared: no one can move it away and put another in its
  // place while we look inside; and it cannot be had while a live
  // kav_choose.exe holds it (hold_cmd_folder()).
  HANDLE folder = open_alone(temp + L'\\' + name, true);
  if (folder == INVALID_HANDLE_VALUE) return;
  const bool young = now - since < kind.moments;
  bool dead = (kind.first_held || !young) && opened_as_itself(folder, temp_final, name, true);
  // The sweep looks only where the system says final paths.
  const std::wstring inside = dead ? final_path(folder) : std::wstring();
  dead = dead && !inside.empty();
  if (dead) dead = holds_only(folder, kind.files);
  std::vector<HANDLE> opened;
  for (std::size_t i = 0; dead && i < kind.files.size(); ++i) {
    const std::wstring file_name = to_utf16(kind.files[i]);
    std::wstring path = inside;
    path += L'\\';
    path += file_name;
    HANDLE file = open_alone(path, false);
    if (file == INVALID_HANDLE_VALUE) {
      // Held by a live run, or anything else: not ours to judge. Missing is
      // fine, but the live run's first file only past its first moments.
      dead = GetLastError() == ERROR_FILE_NOT_FOUND && !(kind.first_held && i == 0 && young);
      continue;
    }
    opened.push_back(file);
    dead = opened_as_itself(file, inside, file_name.c_str(), false);
  }
  for (HANDLE file : opened) {
    if (dead) dead = remove_open(file);
    CloseHandle(file);
  }
  // Removed at its close, and only when empty.
  if (dead) (void)remove_open(folder);
  CloseHandle(folder);
}

// The final path of the folder that `path` names, followed as any path
// is: the temporary folder, as the user set it.
std::wstring final_path_of(const std::wstring& path) {
  HANDLE handle =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  std::wstring found = final_path(handle);
  CloseHandle(handle);
  return found;
}

}  // namespace

bool remove_own_folder(const std::wstring& folder, const std::vector<const char*>& files) {
  const std::size_t slash = folder.find_last_of(L'\\');
  if (slash == std::wstring::npos) return true;
  const std::wstring name = folder.substr(slash + 1);
  const std::wstring parent = final_path_of(folder.substr(0, slash));
  HANDLE handle = open_alone(folder, true);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD failure = GetLastError();
    return failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND;
  }
  bool ours = opened_as_itself(handle, parent, name, true);
  // Where the system says no final paths, the files are opened by the
  // folder's own path and judged by their attributes alone.
  const std::wstring inside_final = parent.empty() ? std::wstring() : final_path(handle);
  const std::wstring inside = inside_final.empty() ? folder : inside_final;
  bool held = false;
  for (std::size_t i = 0; ours && i < files.size(); ++i) {
    const std::wstring file_name = to_utf16(files[i]);
    std::wstring path = inside;
    path += L'\\';
    path += file_name;
    HANDLE file = open_alone(path, false);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD failure = GetLastError();
      held = failure != ERROR_FILE_NOT_FOUND;
      ours = !held;
      continue;
    }
    // A link or another file in its place stays, and with it the folder.
    ours = opened_as_itself(file, inside_final, file_name, false) && remove_open(file);
    CloseHandle(file);
  }
  if (ours) (void)remove_open(handle);
  CloseHandle(handle);
  return !held;
}

void remove_leftovers(const std::wstring& temp) {
  const std::wstring temp_final = final_path_of(temp);
  if (temp_final.empty()) return;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW((temp + L"\\.kav.*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchLimitToDirectories, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now_time;
  GetSystemTimeAsFileTime(&now_time);
  const unsigned long long now = as_number(now_time);
  do {
    // Wine shows a symbolic link to a folder with the reparse attribute
    // here (and nowhere else).
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      continue;
    }
    const unsigned long long made = as_number(found.ftCreationTime);
    const unsigned long long changed = as_number(found.ftLastWriteTime);
    if (is_run_folder(found.cFileName)) {
      remove_folder(temp, temp_final, found.cFileName, {{kListName, kSelectionName}, true, kMakingAtMost},
                    made, now);
    } else if (is_cmd_folder_name(to_utf8(found.cFileName))) {
      remove_folder(temp, temp_final, found.cFileName,
                    {{kCmdCheckName, kCmdChosenName}, false, kCmdStepAtMost}, made > changed ? made : changed,
                    now);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace kav
