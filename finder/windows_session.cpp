#include "windows_session.h"

#include "picker_handoff.h"
#include "windows_child.h"
#include "windows_signals.h"
#include "windows_text.h"

namespace kav {

namespace {

std::wstring in_folder(const std::wstring& folder, const char* name) {
  return folder + L'\\' + to_utf16(name);
}

}  // namespace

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
  const DWORD attributes = GetFileAttributesW(picker_.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    picker_missing_ = true;
    *error = "KAV_PICKER is set to \"" + to_utf8(picker_) +
             "\", which is no file: set it to the path of kav_picker.exe";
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
    DWORD failure = 0;
    if (make_recorded_folder(folder, &failure)) {
      folder_ = folder;
      break;
    }
    if (failure != ERROR_ALREADY_EXISTS || attempt > 100) {
      *error = "cannot make a temporary folder in " + where + ": " + system_message(failure);
      return false;
    }
  }
  list_ = CreateFileW(in_folder(folder_, kListName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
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
  if (broken_ || interrupted()) {
    *error = error_;
    return false;
  }
  pending_.append(bytes);
  if (pending_.size() < kListPiece || flush()) return true;
  *error = error_;
  return false;
}

bool WindowsSession::keep_walking() { return !interrupted() && !broken_; }

PickerSession::End WindowsSession::finish(std::string* picked, std::string* error) {
  if (!broken_ && !interrupted()) (void)flush();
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
  } else if (!interrupted() && !run_child(picker_, folder_, &status, error)) {
    end = End::failed;
  } else if (interrupted()) {
    end = End::nothing;
  } else {
    end = settle_picker_end(
        status, [this](std::string* bytes) { return read_selection_file(bytes); }, picked, error);
  }
  remove_private_dir();
  return end;
}

bool WindowsSession::read_selection_file(std::string* bytes) const {
  HANDLE file = CreateFileW(in_folder(folder_, kSelectionName).c_str(), GENERIC_READ, FILE_SHARE_READ,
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
  remove_recorded_folder();
  folder_.clear();
}

}  // namespace kav
