#include "windows_lister.h"

#include <winternl.h>

#include "native_path.h"
#include "windows_text.h"

// Not in MinGW's winternl.h; ntdll has it on every Windows.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc,
                                               PVOID apc_context, PIO_STATUS_BLOCK status, PVOID information,
                                               ULONG length, FILE_INFORMATION_CLASS information_class,
                                               BOOLEAN single_entry, PUNICODE_STRING name, BOOLEAN restart);

namespace kav {

namespace {

constexpr ULONG kDirectoryAccess = FILE_LIST_DIRECTORY | SYNCHRONIZE;
// FILE_OPEN_REPARSE_POINT: a directory swapped for a link since it was
// listed is opened as the link, not followed.
constexpr ULONG kDirectoryOptions = FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT |
                                    FILE_OPEN_FOR_BACKUP_INTENT | 0x00200000 /* FILE_OPEN_REPARSE_POINT */;
constexpr std::size_t kBuffer = std::size_t{64} * 1024;

HANDLE open_directory(HANDLE parent, const std::wstring& name) {
  UNICODE_STRING text;
  text.Buffer = const_cast<wchar_t*>(name.data());
  text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, parent, nullptr);
  IO_STATUS_BLOCK status;
  HANDLE handle = nullptr;
  if (NtOpenFile(&handle, kDirectoryAccess, &attributes, &status,
                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kDirectoryOptions) < 0) {
    return nullptr;
  }
  return handle;
}

}  // namespace

WindowsLister::WindowsLister(const std::wstring& top) : top_(native_top(top)), buffer_(kBuffer) {}

WindowsLister::~WindowsLister() {
  for (const Open& open : parents_) NtClose(open.handle);
}

HANDLE WindowsLister::open_below(HANDLE parent, std::string_view name) {
  return parent == nullptr ? open_directory(nullptr, native_join(top_, to_utf16(name)))
                           : open_directory(parent, to_utf16(name));
}

bool WindowsLister::list(const std::vector<std::string_view>& path, EntrySink& sink) {
  // Keep the parents this directory shares with the last one listed.
  std::size_t shared = 0;
  while (shared < parents_.size() && shared + 1 < path.size() && parents_[shared].name == path[shared])
    ++shared;
  while (parents_.size() > shared) {
    NtClose(parents_.back().handle);
    parents_.pop_back();
  }
  while (parents_.size() + 1 < path.size()) {
    const std::string_view name = path[parents_.size()];
    HANDLE handle = open_below(parents_.empty() ? nullptr : parents_.back().handle, name);
    if (handle == nullptr) return false;
    parents_.push_back(Open{std::string(name), handle});
  }
  HANDLE dir = path.empty() ? open_below(nullptr, "")
                            : open_below(parents_.empty() ? nullptr : parents_.back().handle, path.back());
  if (dir == nullptr) return false;
  const DWORD passed_over = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  for (BOOLEAN restart = TRUE;; restart = FALSE) {
    IO_STATUS_BLOCK status;
    const NTSTATUS result = NtQueryDirectoryFile(dir, nullptr, nullptr, nullptr, &status, buffer_.data(),
                                                 static_cast<ULONG>(buffer_.size()), FileDirectoryInformation,
                                                 FALSE, nullptr, restart);
    if (result < 0 || status.Information == 0) break;
    for (std::size_t at = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_DIRECTORY_INFORMATION*>(buffer_.data() + at);
      const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") {
        const std::string utf8 = to_utf8(name);
        if (sink.wanted(utf8)) {
          const DWORD attributes = entry->FileAttributes;
          if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & passed_over) == 0)
            sink.directory(utf8);
        }
      }
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }
  NtClose(dir);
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
