#include "windows_session.h"

#include <atomic>

#include "picker_handoff.h"
#include "windows_text.h"

namespace kav {

namespace {

// What the console's handler must see, from another thread: plain data
// in static storage, so that nothing is constructed before main.
std::atomic<bool> ctrl_c;
std::atomic<HANDLE> running_picker;
CRITICAL_SECTION leftovers_lock;
wchar_t leftover_folder[32768];

std::wstring in_folder(const wchar_t* folder, const char* name) {
  return std::wstring(folder) + L'\\' + to_utf16(name);
}

// Removes `path` with `remove`, trying again for a while when something
// still holds it: the picker's handles can outlive the wait on its end for
// a moment (under Wine), and a virus scanner can open a new file.
template <typename Remove>
void remove_soon(const std::wstring& path, Remove remove) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (remove(path.c_str())) return;
    const DWORD failure = GetLastError();
    if (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND) return;
    Sleep(20);
  }
}

// Removes the folder recorded as a leftover, with what it holds: the two
// files and nothing else.
void remove_leftovers() {
  EnterCriticalSection(&leftovers_lock);
  if (leftover_folder[0] != L'\0') {
    remove_soon(in_folder(leftover_folder, kListName), DeleteFileW);
    remove_soon(in_folder(leftover_folder, kSelectionName), DeleteFileW);
    remove_soon(leftover_folder, RemoveDirectoryW);
    leftover_folder[0] = L'\0';
  }
  LeaveCriticalSection(&leftovers_lock);
}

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
  remove_leftovers();
  return FALSE;
}

// The console's screen, for the picker's pages; standard error when there
// is no console.
HANDLE console_output() {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              &inherited, OPEN_EXISTING, 0, nullptr);
  return screen;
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

void handle_console_events() {
  InitializeCriticalSection(&leftovers_lock);
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

bool interrupted() { return ctrl_c; }

WindowsSession::WindowsSession(std::wstring picker, std::wstring temp)
    : picker_(std::move(picker)), temp_(std::move(temp)) {
  while (!temp_.empty() && (temp_.back() == L'\\' || temp_.back() == L'/')) temp_.pop_back();
}

WindowsSession::~WindowsSession() {
  if (list_ != INVALID_HANDLE_VALUE) CloseHandle(list_);
  remove_private_dir();
}

bool WindowsSession::begin(std::string* error) {
  if (picker_.empty()) {
    picker_missing_ = true;
    *error = missing_picker_message("kav_picker.exe", "kav_choose.exe");
    return false;
  }
  const std::string where = to_utf8(temp_);
  // A name no other run has: tried until one is free.
  unsigned long long seed = GetTickCount64() ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 32);
  for (int attempt = 0;; ++attempt) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    wchar_t name[32];
    (void)swprintf(name, 32, L"\\.kav.%08llx", (seed >> 24) & 0xffffffffULL);
    const std::wstring folder = temp_ + name;
    if (folder.size() >= sizeof leftover_folder / sizeof leftover_folder[0]) {
      *error =
          "cannot make a temporary folder in " + where + ": " + system_message(ERROR_FILENAME_EXCED_RANGE);
      return false;
    }
    EnterCriticalSection(&leftovers_lock);
    const bool made = CreateDirectoryW(folder.c_str(), nullptr) != 0;
    const DWORD failure = GetLastError();
    if (made) {
      folder.copy(leftover_folder, folder.size());
      leftover_folder[folder.size()] = L'\0';
    }
    LeaveCriticalSection(&leftovers_lock);
    if (made) {
      folder_ = folder;
      break;
    }
    if (failure != ERROR_ALREADY_EXISTS || attempt > 100) {
      *error = "cannot make a temporary folder in " + where + ": " + system_message(failure);
      return false;
    }
  }
  list_ = CreateFileW(in_folder(folder_.c_str(), kListName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (list_ == INVALID_HANDLE_VALUE) {
    *error = "cannot make the list in " + where + ": " + system_message(GetLastError());
    return false;
  }
  return true;
}

bool WindowsSession::flush() {
  std::size_t done = 0;
  while (done < pending_.size()) {
    DWORD wrote = 0;
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(pending_.size() - done, 1u << 30));
    if (!WriteFile(list_, pending_.data() + done, size, &wrote, nullptr) || wrote == 0) {
      broken_ = true;
      error_ = "cannot write the list in " + to_utf8(temp_) + ": " + system_message(GetLastError());
      return false;
    }
    done += wrote;
  }
  pending_.clear();
  return true;
}

bool WindowsSession::write(std::string_view bytes, std::string* error) {
  if (broken_ || ctrl_c) {
    *error = error_;
    return false;
  }
  pending_.append(bytes);
  if (pending_.size() < kListPiece || flush()) return true;
  *error = error_;
  return false;
}

bool WindowsSession::keep_walking() { return !ctrl_c && !broken_; }

bool WindowsSession::run_picker(DWORD* status, std::string* error) {
  HANDLE input = inheritable(STD_INPUT_HANDLE);
  HANDLE errors = inheritable(STD_ERROR_HANDLE);
  HANDLE screen = console_output();
  HANDLE output = screen != INVALID_HANDLE_VALUE ? screen : errors;
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = input;
  start.hStdOutput = output;
  start.hStdError = errors;
  std::wstring command = L"\"" + picker_ + L"\"";
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(picker_.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      folder_.c_str(), &start, &process);
  const DWORD failure = GetLastError();
  for (HANDLE handle : {input, errors, screen}) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  if (!started) {
    *error = "cannot run " + to_utf8(picker_) + ": " + system_message(failure);
    return false;
  }
  CloseHandle(process.hThread);
  running_picker = process.hProcess;
  WaitForSingleObject(process.hProcess, INFINITE);
  running_picker = nullptr;
  GetExitCodeProcess(process.hProcess, status);
  CloseHandle(process.hProcess);
  return true;
}

PickerSession::End WindowsSession::finish(std::string* picked, std::string* error) {
  if (!broken_ && !ctrl_c) (void)flush();
  if (list_ != INVALID_HANDLE_VALUE) {
    if (!CloseHandle(list_) && !broken_) {
      broken_ = true;
      error_ = "cannot write the list in " + to_utf8(temp_) + ": " + system_message(GetLastError());
    }
    list_ = INVALID_HANDLE_VALUE;
  }
  End end = End::nothing;
  DWORD status = 1;
  // A list that could not be written whole is never picked from.
  if (broken_) {
    *error = error_;
    end = End::failed;
  } else if (!ctrl_c && !run_picker(&status, error)) {
    end = End::failed;
  } else if (ctrl_c) {
    end = End::nothing;
  } else {
    end = settle_picker_end(
        status, [this](std::string* bytes) { return read_selection_file(bytes); }, picked, error);
  }
  remove_private_dir();
  return end;
}

bool WindowsSession::read_selection_file(std::string* bytes) const {
  HANDLE file = CreateFileW(in_folder(folder_.c_str(), kSelectionName).c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char piece[64 * 1024];
  DWORD got = 0;
  while (ReadFile(file, piece, sizeof piece, &got, nullptr) && got > 0) bytes->append(piece, got);
  CloseHandle(file);
  return true;
}

void WindowsSession::remove_private_dir() {
  if (folder_.empty()) return;
  remove_leftovers();
  folder_.clear();
}

}  // namespace kav
