#include "windows_lister.h"

#include <winternl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "cmd_path.h"
#include "native_path.h"
#include "windows_text.h"

// Not in MinGW's winternl.h; ntdll has it on every Windows.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc,
                                               PVOID apc_context, PIO_STATUS_BLOCK status, PVOID information,
                                               ULONG length, FILE_INFORMATION_CLASS information_class,
                                               BOOLEAN single_entry, PUNICODE_STRING name, BOOLEAN restart);

namespace kav {

namespace {

// Not in MinGW's winternl.h but as its enum of classes names them.
struct IdFullDirectoryInformation {
  ULONG NextEntryOffset;
  ULONG FileIndex;
  LARGE_INTEGER CreationTime;
  LARGE_INTEGER LastAccessTime;
  LARGE_INTEGER LastWriteTime;
  LARGE_INTEGER ChangeTime;
  LARGE_INTEGER EndOfFile;
  LARGE_INTEGER AllocationSize;
  ULONG FileAttributes;
  ULONG FileNameLength;
  ULONG EaSize;
  LARGE_INTEGER FileId;
  WCHAR FileName[1];
};
struct InternalInformation {
  LARGE_INTEGER IndexNumber;
};

// A file ID that says nothing: a file system that has none to give, or
// one too long for 64 bits.
bool told_nothing(std::uint64_t file_id) { return file_id == 0 || file_id == ~std::uint64_t{0}; }

constexpr ULONG kDirectoryAccess = FILE_LIST_DIRECTORY | SYNCHRONIZE;
// FILE_OPEN_REPARSE_POINT: a directory swapped for a link since it was
// listed is opened as the link, not followed.
constexpr ULONG kDirectoryOptions = FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT |
                                    FILE_OPEN_FOR_BACKUP_INTENT | 0x00200000 /* FILE_OPEN_REPARSE_POINT */;
constexpr std::size_t kBuffer = std::size_t{32} * 1024;

DirectoryAccess::Opened failure(NTSTATUS status) {
  switch (static_cast<unsigned long>(status)) {
    case 0xC0000034:  // STATUS_OBJECT_NAME_NOT_FOUND
    case 0xC000003A:  // STATUS_OBJECT_PATH_NOT_FOUND
    case 0xC0000103:  // STATUS_NOT_A_DIRECTORY
    case 0xC0000056:  // STATUS_DELETE_PENDING
      return DirectoryAccess::Opened::gone;
    case 0xC000009A:  // STATUS_INSUFFICIENT_RESOURCES
    case 0xC000011F:  // STATUS_TOO_MANY_OPENED_FILES
      return DirectoryAccess::Opened::exhausted;
    default:
      return DirectoryAccess::Opened::refused;
  }
}

// A handle kept as the number DirectoryAccess holds, and back.
static_assert(sizeof(HANDLE) == sizeof(DirectoryAccess::Handle), "a handle fits a Handle");

HANDLE handle_of(DirectoryAccess::Handle number) {
  HANDLE handle = nullptr;
  std::memcpy(&handle, &number, sizeof handle);
  return handle;
}

DirectoryAccess::Handle number_of(HANDLE handle) {
  DirectoryAccess::Handle number = 0;
  std::memcpy(&number, &handle, sizeof number);
  return number;
}

}  // namespace

WindowsDirectories::WindowsDirectories(const std::wstring& top) : top_(native_top(top)) {}

DirectoryAccess::Opened WindowsDirectories::open(const Handle* base, std::string_view relative,
                                                 Handle* opened) {
  // A name the system reads as another path or a pattern (Wine shows Unix
  // names as they are; read() turns a backslash in one into a slash): by
  // that name it would open another directory, or none. Its candidates are
  // left out (cmd_path.h), so nothing below it is wanted.
  if (relative.find_first_of(kCmdReservedCharacters) != std::string_view::npos) return Opened::gone;
  const std::wstring name = base != nullptr ? to_utf16(relative) : native_join(top_, to_utf16(relative));
  UNICODE_STRING text;
  text.Buffer = const_cast<wchar_t*>(name.data());
  text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE,
                             base != nullptr ? handle_of(*base) : nullptr, nullptr);
  IO_STATUS_BLOCK status;
  HANDLE handle = nullptr;
  const NTSTATUS result =
      NtOpenFile(&handle, kDirectoryAccess, &attributes, &status,
                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kDirectoryOptions);
  if (result < 0) return failure(result);
  *opened = number_of(handle);
  return Opened::yes;
}

void WindowsDirectories::close(Handle handle) { NtClose(handle_of(handle)); }

bool WindowsDirectories::read(Handle handle, EntrySink& sink, OpenDirectory& open) {
  // Windows tells no identity here, and the walk asks nothing more.
  (void)open;
  HANDLE dir = handle_of(handle);
  alignas(8) char buffer[kBuffer];
  // Each entry with its file ID, which costs the file system nothing more
  // to give than its name.
  // Links and junctions are always passed over: Windows tells no identity
  // here that would keep a walk through them from going round.
  const DWORD passed_over = FILE_ATTRIBUTE_REPARSE_POINT |
                            (sink.hidden_wanted() ? 0 : FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  for (BOOLEAN restart = TRUE;; restart = FALSE) {
    IO_STATUS_BLOCK status;
    const NTSTATUS result = NtQueryDirectoryFile(dir, nullptr, nullptr, nullptr, &status, buffer,
                                                 static_cast<ULONG>(sizeof buffer),
                                                 FileIdFullDirectoryInformation, FALSE, nullptr, restart);
    // STATUS_NO_MORE_FILES, and STATUS_NO_SUCH_FILE for an empty listing.
    if (static_cast<unsigned long>(result) == 0x80000006 ||
        static_cast<unsigned long>(result) == 0xC000000F) {
      return true;
    }
    if (result < 0) return false;
    if (status.Information == 0) return true;
    for (std::size_t at = 0;;) {
      const auto* entry = reinterpret_cast<const IdFullDirectoryInformation*>(buffer + at);
      const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") {
        std::string utf8 = to_utf8(name);
        // No Windows file system has a backslash in a name, but Wine shows
        // Unix names as they are: joined to its parent's path it would
        // read as two names, so it goes on with a slash, which cmd_path.h
        // leaves out, and is never opened.
        std::replace(utf8.begin(), utf8.end(), '\\', '/');
        const DWORD attributes = entry->FileAttributes;
        const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const bool reparse = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (!sink.wanted(utf8)) {
          if (directory && !reparse) sink.passed_over(utf8, false);
        } else if (directory && (attributes & passed_over) == 0) {
          const auto file_id = static_cast<std::uint64_t>(entry->FileId.QuadPart);
          if (told_nothing(file_id)) {
            sink.directory(utf8);
          } else {
            sink.directory_listed(utf8, DirectoryId{0, file_id, true});
          }
        } else if (directory && !reparse) {
          sink.passed_over(utf8, false);  // hidden by its attributes
        }
      }
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }
}

Identified WindowsDirectories::identify(Handle handle, std::string_view name, DirectoryId* id) {
  Handle below = 0;
  switch (open(&handle, name, &below)) {
    case Opened::yes:
      break;
    case Opened::gone:
      return Identified::gone;
    case Opened::refused:
    case Opened::exhausted:
      return Identified::unknown;
  }
  const bool known = listed_identity(handle_of(below), id);
  close(below);
  return known ? Identified::known : Identified::unknown;
}

bool listed_identity(HANDLE handle, DirectoryId* id) {
  IO_STATUS_BLOCK status;
  InternalInformation internal{};
  if (NtQueryInformationFile(handle, &status, &internal, sizeof internal, FileInternalInformation) >= 0 &&
      !told_nothing(static_cast<std::uint64_t>(internal.IndexNumber.QuadPart))) {
    *id = DirectoryId{0, static_cast<std::uint64_t>(internal.IndexNumber.QuadPart), true};
    return true;
  }
  // ReFS's IDs take 128 bits.
  FILE_ID_INFO full;
  if (!GetFileInformationByHandleEx(handle, FileIdInfo, &full, sizeof full)) return false;
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  std::memcpy(&low, full.FileId.Identifier, sizeof low);
  std::memcpy(&high, full.FileId.Identifier + sizeof low, sizeof high);
  *id = DirectoryId{0, low ^ (high * 0x9e3779b97f4a7c15ULL), true};
  return true;
}

std::wstring current_directory() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return {};
  std::wstring here(size, L'\0');
  const DWORD got = GetCurrentDirectoryW(size, here.data());
  if (got == 0 || got >= size) return {};
  here.resize(got);
  return here;
}

}  // namespace kav
