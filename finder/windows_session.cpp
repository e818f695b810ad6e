#include "windows_session.h"

#include <algorithm>
#include <condition_variable>
#include <cwchar>
#include <mutex>
#include <thread>

#include "picker_handoff.h"
#include "reply_gate.h"
#include "reply_relay.h"
#include "windows_child.h"
#include "windows_signals.h"
#include "windows_text.h"

namespace kav {

namespace {

std::wstring in_folder(const std::wstring& folder, const char* name) {
  return folder + L'\\' + to_utf16(name);
}

// How often the walk asks whether the picker has ended.
constexpr unsigned long long kLookEveryMs = 5;

}  // namespace

// What the walk and the thread that relays the replies share.
struct WindowsSession::Relay {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t whole = 0;       // entries whole in the list file
  bool walk_ended = false;     // the list file is complete
  bool stopping = false;       // the picker has ended: relay nothing more
  std::size_t wanted = 0;      // entries the relay waits for; 0 when it does not
  HANDLE to_picker = nullptr;  // the pipe's end we write, the relay's own
};

namespace {

// Waits until `entries` entries are whole in the list file, or the walk has
// ended; false once the picker needs nothing more.
template <typename Relay>
bool wait_for_entries(Relay& relay, std::size_t entries) {
  std::unique_lock<std::mutex> lock(relay.mutex);
  relay.wanted = entries;
  relay.changed.wait(lock, [&] { return relay.stopping || relay.walk_ended || relay.whole >= entries; });
  relay.wanted = 0;
  return !relay.stopping;
}

bool write_all(HANDLE to, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD wrote = 0;
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    if (!WriteFile(to, bytes.data(), size, &wrote, nullptr) || wrote == 0) return false;
    bytes.remove_prefix(wrote);
  }
  return true;
}

// The relay's ends (reply_relay.h): our standard input, and the pipe to
// the picker, each reply when the gate lets it go (reply_gate.h). A console
// is a terminal: its end, Ctrl-Z, leaves like q. Any other input's end goes
// to the picker once the list file is complete: from then on it takes
// every reply as empty and turns page after page.
template <typename Relay>
class RelayPorts final : public ReplyPorts {
 public:
  explicit RelayPorts(Relay& relay) : relay_(relay), from_user_(GetStdHandle(STD_INPUT_HANDLE)) {}

  bool from_console() const {
    DWORD mode = 0;
    return from_user_ != nullptr && from_user_ != INVALID_HANDLE_VALUE && GetConsoleMode(from_user_, &mode);
  }

  long read(char* into, std::size_t room) override {
    DWORD got = 0;
    if (from_user_ == nullptr || from_user_ == INVALID_HANDLE_VALUE ||
        !ReadFile(from_user_, into, static_cast<DWORD>(room), &got, nullptr)) {
      return 0;
    }
    return static_cast<long>(got);
  }

  bool hand_on(std::string_view bytes) override { return write_all(relay_.to_picker, bytes); }

  bool wait_for_entries(std::size_t entries) override {
    if (entries != kWalkEnd) return kav::wait_for_entries(relay_, entries);
    std::unique_lock<std::mutex> lock(relay_.mutex);
    relay_.changed.wait(lock, [&] { return relay_.stopping || relay_.walk_ended; });
    return !relay_.stopping;
  }

 private:
  Relay& relay_;
  HANDLE from_user_;
};

template <typename Relay>
void relay_from_user(const std::shared_ptr<Relay>& relay) {
  RelayPorts<Relay> ports(*relay);
  RelayRules rules;
  rules.from_terminal = ports.from_console();
  rules.gated = true;
  rules.ctrl_z_ends = true;
  (void)relay_replies(ports, rules);
  CloseHandle(relay->to_picker);
  relay->to_picker = nullptr;
}

}  // namespace

WindowsSession::WindowsSession(std::wstring picker, std::string missing, std::wstring temp,
                               std::string refused)
    : picker_(std::move(picker)),
      missing_(std::move(missing)),
      temp_(std::move(temp)),
      refused_(std::move(refused)) {
  while (!temp_.empty() && (temp_.back() == L'\\' || temp_.back() == L'/')) temp_.pop_back();
}

WindowsSession::~WindowsSession() {
  if (list_ != INVALID_HANDLE_VALUE) CloseHandle(list_);
  if (picker_process_ != nullptr) {
    TerminateProcess(picker_process_, 1);
    (void)wait_child(picker_process_);
  }
  if (relay_) {
    const std::lock_guard<std::mutex> lock(relay_->mutex);
    relay_->stopping = true;
    relay_->changed.notify_all();
  }
  remove_private_dir();
}

bool WindowsSession::begin(std::string* error) {
  if (picker_.empty()) {
    picker_missing_ = true;
    *error = missing_;
    return false;
  }
  if (!refused_.empty()) {
    *error = refused_;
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
  // The picker reads it while it grows.
  list_ = CreateFileW(in_folder(folder_, kListName).c_str(), GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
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
  if (relay_) {
    const std::lock_guard<std::mutex> lock(relay_->mutex);
    relay_->whole = entries_;
    relay_->changed.notify_all();
  }
  return true;
}

bool WindowsSession::start_picker() {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE replies = nullptr;
  HANDLE to_picker = nullptr;
  if (!CreatePipe(&replies, &to_picker, &inherited, 0)) {
    error_ = "cannot make a pipe for the picker: " + system_message(GetLastError());
    return false;
  }
  SetHandleInformation(to_picker, HANDLE_FLAG_INHERIT, 0);
  picker_process_ = start_child(picker_, folder_, replies, &error_);
  CloseHandle(replies);
  if (picker_process_ == nullptr) {
    CloseHandle(to_picker);
    return false;
  }
  relay_ = std::make_shared<Relay>();
  relay_->whole = entries_ - std::count(pending_.begin(), pending_.end(), '\n');
  relay_->to_picker = to_picker;
  relay_->walk_ended = walk_ended_;
  // Detached: it may be waiting for a line on our standard input when we
  // end, which nothing can cut short; what it uses is its own or shared.
  std::thread([relay = relay_] { relay_from_user(relay); }).detach();
  return true;
}

bool WindowsSession::picker_ended() {
  if (picker_process_ == nullptr) return false;
  const unsigned long long now = GetTickCount64();
  if (now - last_look_ < kLookEveryMs) return false;
  last_look_ = now;
  return WaitForSingleObject(picker_process_, 0) == WAIT_OBJECT_0;
}

bool WindowsSession::write(std::string_view bytes, std::string* error) {
  if (broken_ || interrupted()) {
    *error = error_;
    return false;
  }
  pending_.append(bytes);
  entries_ += static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  bool now = pending_.size() >= kListPiece;
  if (picker_process_ == nullptr) {
    now = now || entries_ >= ReplyGate::entries_to_start();
  } else if (!now) {
    // The picker waits for a page that is whole now.
    const std::lock_guard<std::mutex> lock(relay_->mutex);
    now = relay_->wanted != 0 && entries_ >= relay_->wanted;
  }
  if (now && !flush()) {
    *error = error_;
    return false;
  }
  if (picker_process_ == nullptr && entries_ >= ReplyGate::entries_to_start() && !start_picker()) {
    broken_ = true;
    *error = error_;
    return false;
  }
  // The picker has ended (a pick, or q): nothing more is wanted.
  return !picker_ended();
}

bool WindowsSession::keep_walking() {
  if (interrupted() || broken_) return false;
  if (relay_ && !pending_.empty()) {
    // A page the picker waits for may be whole, but still ours alone.
    bool wanted = false;
    {
      const std::lock_guard<std::mutex> lock(relay_->mutex);
      wanted = relay_->wanted != 0 && entries_ >= relay_->wanted;
    }
    if (wanted && !flush()) return false;
  }
  return !picker_ended();
}

PickerSession::End WindowsSession::finish(std::string* picked, std::string* error) {
  if (!broken_ && !interrupted()) (void)flush();
  // The list stays open until the picker has ended: it tells our folder
  // from a killed run's (windows_sweep.h).
  walk_ended_ = true;
  if (relay_) {
    const std::lock_guard<std::mutex> lock(relay_->mutex);
    relay_->walk_ended = true;
    relay_->changed.notify_all();
  }
  End end = End::nothing;
  // A list that could not be written whole is never picked from.
  if (broken_ || interrupted()) {
    if (picker_process_ != nullptr) {
      TerminateProcess(picker_process_, 1);
      (void)wait_child(picker_process_);
      picker_process_ = nullptr;
    }
    if (broken_) {
      *error = error_;
      end = End::failed;
    }
  } else if (picker_process_ == nullptr && !start_picker()) {
    *error = error_;
    end = End::failed;
  } else {
    const DWORD status = wait_child(picker_process_);
    picker_process_ = nullptr;
    end = settle_picker_end(
        status, [this](std::string* bytes) { return read_selection_file(bytes); }, picked, error);
  }
  if (relay_) {
    const std::lock_guard<std::mutex> lock(relay_->mutex);
    relay_->stopping = true;
    relay_->changed.notify_all();
  }
  if (list_ != INVALID_HANDLE_VALUE) {
    CloseHandle(list_);
    list_ = INVALID_HANDLE_VALUE;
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
