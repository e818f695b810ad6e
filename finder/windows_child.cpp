#include "windows_child.h"

#include "windows_signals.h"
#include "windows_text.h"

namespace kav {

namespace {

// The console's screen, for the picker's pages, as a handle the picker
// inherits; INVALID_HANDLE_VALUE when there is no console.
HANDLE console_output() {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                     OPEN_EXISTING, 0, nullptr);
}

// A copy of one of our standard handles that the picker inherits.
HANDLE inheritable(DWORD which) {
  HANDLE own = GetStdHandle(which);
  HANDLE copy = nullptr;
  if (own == nullptr || own == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

}  // namespace

HANDLE start_child(const std::wstring& program, const std::wstring& folder, HANDLE input,
                   std::string* error) {
  HANDLE errors = inheritable(STD_ERROR_HANDLE);
  HANDLE screen = console_output();
  HANDLE output = screen != INVALID_HANDLE_VALUE ? screen : errors;
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = input;
  start.hStdOutput = output;
  start.hStdError = errors;
  std::wstring command = L"\"" + program + L"\"";
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      folder.c_str(), &start, &process);
  const DWORD failure = GetLastError();
  for (HANDLE handle : {errors, screen}) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  if (!started) {
    // Some of the system's texts leave a %1 for the program's name.
    std::string why = system_message(failure);
    if (const std::size_t insert = why.find("%1"); insert != std::string::npos) {
      why.replace(insert, 2, to_utf8(program));
    }
    *error = "cannot run " + to_utf8(program) + ": " + why;
    return nullptr;
  }
  CloseHandle(process.hThread);
  record_picker(process.hProcess);
  return process.hProcess;
}

DWORD wait_child(HANDLE child) {
  WaitForSingleObject(child, INFINITE);
  record_picker(nullptr);
  DWORD status = 1;
  GetExitCodeProcess(child, &status);
  CloseHandle(child);
  return status;
}

}  // namespace kav
