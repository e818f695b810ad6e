/*
 * Turns directory handles into final paths and identities, and opens a chosen path again name by
 * name to learn whether it still leads to a listed directory. windows_destination() starts at the
 * caller's handle, has opened_as_itself() hold each step against the final path of the step
 * before, then looks the last directory up among the listed ones and hands on its identity.
 * windows_is_here() forms the current directory's identity the same way and compares the two as
 * text, so both must come from identity_of().
 */
#include "windows_paths.h"

#include <winternl.h>

#include <algorithm>
#include <cstdio>

#include "messages.h"
#include "windows_lister.h"
#include "windows_text.h"

namespace kav {

namespace {

// Others may still rename or delete a folder while we hold it open; without the delete share they
// would be refused.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The identity of what `handle` is open on: its volume's serial number and
// its file ID, in hexadecimal. Empty when the system cannot say.
std::string identity_of(HANDLE handle) {
  char text[80];
  FILE_ID_INFO id;
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
    unsigned long long high = 0;
    unsigned long long low = 0;
    // The bytes are taken as lowest first: 15 down to 8 make the high half, 7 down to 0 the low
    // one.
    for (int i = 0; i < 8; ++i) {
      high = (high << 8) | id.FileId.Identifier[15 - i];
      low = (low << 8) | id.FileId.Identifier[7 - i];
    }
    (void)std::snprintf(text, sizeof text, "%016llx:%016llx%016llx", id.VolumeSerialNumber, high, low);
    return text;
  }
  // Where the system knows no 128-bit IDs (before Windows 8, and Wine): the
  // same for the same directory all the same, as both sides ask alike.
  BY_HANDLE_FILE_INFORMATION info;
  // The 64-bit index goes behind sixteen zeros, which keeps the shape of the text above: 16
  // digits, a colon, 32 digits.
  if (!GetFileInformationByHandle(handle, &info)) return {};
  (void)std::snprintf(text, sizeof text, "%016llx:%016llx%08lx%08lx",
                      static_cast<unsigned long long>(info.dwVolumeSerialNumber), 0ULL, info.nFileIndexHigh,
                      info.nFileIndexLow);
  return text;
}

}  // namespace

std::wstring final_path(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A buffer too small returns the size needed, terminator included; success returns the length
    // without it. A path of 300 units gives 301, then 300 in the grown buffer. A rename between
    // two calls can lengthen the path, hence a loop.
    const DWORD size = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                 FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (size == 0) return {};
    if (size < path.size()) {
      path.resize(size);
      return path;
    }
    path.resize(size);
  }
}

bool opened_as_itself(HANDLE handle, const std::wstring& folder, std::wstring_view name, bool directory) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return false;
  if (((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != directory) return false;
  // A file with a second hard link can also be reached by another name.
  if (!directory && info.nNumberOfLinks != 1) return false;
  if (folder.empty()) return true;
  std::wstring expected = folder;
  // A drive's root ends in its backslash.
  if (expected.back() != L'\\') expected += L'\\';
  expected += name;
  const std::wstring found = final_path(handle);
  // Case does not count, but a short 8.3 name fails here, as the final path holds the long one.
  return !found.empty() &&
         CompareStringOrdinal(found.c_str(), static_cast<int>(found.size()), expected.c_str(),
                              static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL;
}

HANDLE open_start(const std::wstring& path) {
  // CreateFileW opens a directory only with backup semantics. A link at the end of `path` is
  // followed here, unlike the names below `start`.
  return CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareAll,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool windows_destination(HANDLE start, unsigned code_page, std::string_view chosen,
                         const std::vector<DirectoryId>& listed, Destination* to, std::string* error) {
  std::wstring path;
  if (!from_code_page(code_page, chosen, &path)) path.clear();
  // For the messages, which are UTF-8.
  const std::string shown = to_utf8(path);
  if (start == INVALID_HANDLE_VALUE || path.empty()) {
    *error = "cannot look at '" + shown + "': " + system_message(ERROR_INVALID_HANDLE);
    return false;
  }
  // `start` stays the caller's and is never closed here. The path is not empty, so the loop runs
  // at least once, and after it `at` is a handle of our own to close.
  HANDLE at = start;
  std::wstring at_path = final_path(start);
  for (std::size_t from = 0; from <= path.size();) {
    // For a\bc the names are 0 to 1 and 2 to 4; `from` is then 5, past the size of 4, which ends
    // the loop.
    const std::size_t end = std::min(path.find(L'\\', from), path.size());
    std::wstring name = path.substr(from, end - from);
    from = end + 1;
    UNICODE_STRING text;
    text.Buffer = name.data();
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, at, nullptr);
    IO_STATUS_BLOCK status;
    HANDLE below = nullptr;
    // Opened as itself: a reparse point is not followed.
    const NTSTATUS result = NtOpenFile(
        &below, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &status, kShareAll,
        FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT |
            0x00200000 /* FILE_OPEN_REPARSE_POINT */);
    // The parent was needed for this one open; closing it before the result is looked at covers
    // the failures too.
    if (at != start) CloseHandle(at);
    if (result < 0) {
      // Only a name that leads nowhere, or elsewhere, says that the path
      // changed; any other failure says nothing of the sort.
      const DWORD failure = RtlNtStatusToDosError(result);
      if (static_cast<unsigned long>(result) == 0xC0000103 /* STATUS_NOT_A_DIRECTORY */) {
        *error = no_longer_listed_message(shown, link_in_the_way());
      } else if (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND) {
        *error = no_longer_listed_message(shown, system_message(failure));
      } else {
        *error = "cannot open '" + shown + "': " + system_message(failure);
      }
      return false;
    }
    at = below;
    if (!opened_as_itself(at, at_path, name, true)) {
      CloseHandle(at);
      *error = no_longer_listed_message(shown, link_in_the_way());
      return false;
    }
    at_path = final_path(at);
  }
  if (!listed.empty()) {
    DirectoryId found;
    const bool known = listed_identity(at, &found);
    // Kept at once, before CloseHandle() or the making of a message can change it.
    const DWORD failure = GetLastError();
    if (!known || std::find(listed.begin(), listed.end(), found) == listed.end()) {
      CloseHandle(at);
      // Renamed, and another put in its place, while the page was shown.
      *error = known ? no_longer_listed_message(shown, another_in_its_place())
                     : "cannot look at '" + shown + "': " + system_message(failure);
      return false;
    }
  }
  to->identity = identity_of(at);
  CloseHandle(at);
  if (to->identity.empty()) {
    *error = "cannot look at '" + shown + "': " + system_message(GetLastError());
    return false;
  }
  to->path.assign(chosen);
  return true;
}

Here windows_is_here(std::string_view identity) {
  // identity_of() puts a colon in whatever it can tell, so a text without one is no identity to
  // compare.
  if (identity.find(':') == std::string_view::npos) return Here::unknown;
  HANDLE here = open_start(current_directory());
  if (here == INVALID_HANDLE_VALUE) return Here::elsewhere;
  const std::string found = identity_of(here);
  CloseHandle(here);
  return !found.empty() && identity == found ? Here::here : Here::elsewhere;
}

}  // namespace kav
