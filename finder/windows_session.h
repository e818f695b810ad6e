#ifndef KAV_FINDER_WINDOWS_SESSION_H_
#define KAV_FINDER_WINDOWS_SESSION_H_

// The Windows half of the picker's run (the PickerSession seam of
// picker_session.h) and of the reply relay (ReplyPorts, reply_relay.h).

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "picker_session.h"

namespace kav {

/// The picker run on Windows. Windows has no named pipe that can stand in
/// a folder under the list file's name, so the list is a plain file that
/// grows while the walk goes on, every write checked, in a private folder
/// under `temp` with a hidden name (so that no walk lists it), removed at
/// every end. The picker starts once its first page is whole in the file
/// (or the walk has ended) and gets its replies through a pipe from a
/// thread of ours that reads our standard input and holds each request for
/// the next page until that page is whole in the file (reply_gate.h); a
/// console's end of input leaves like q (reply_relay.h).
/// Its output is the console (standard error where there is none), so
/// that kav_choose's standard output carries the chosen path only.
class WindowsSession final : public PickerSession {
 public:
  /// `picker`: the picker's absolute path, or empty when none was found;
  /// `missing` then says why. `temp`: the folder to make ours in
  /// (setting_path.h); when the settings name none that can be taken,
  /// `refused` says why, and begin() does.
  WindowsSession(std::wstring picker, std::string missing, std::wstring temp, std::string refused = {});
  ~WindowsSession() override;
  WindowsSession(const WindowsSession&) = delete;
  WindowsSession& operator=(const WindowsSession&) = delete;

  bool begin(std::string* error) override;
  bool write(std::string_view bytes, std::string* error) override;
  bool keep_walking() override;
  End finish(std::string* picked, std::string* error) override;
  bool picker_missing() const override { return picker_missing_; }

 private:
  struct Relay;

  bool flush();
  bool start_picker();
  bool picker_ended();
  bool read_selection_file(std::string* bytes) const;
  void remove_private_dir();

  std::wstring picker_;
  std::string missing_;
  std::wstring temp_;
  std::string refused_;
  std::wstring folder_;
  HANDLE list_ = INVALID_HANDLE_VALUE;
  std::string pending_;
  std::size_t entries_ = 0;          // handed to write(), whole or pending
  std::shared_ptr<Relay> relay_;     // shared with the thread that relays the replies
  HANDLE picker_process_ = nullptr;  // while the picker runs
  unsigned long long last_look_ = 0;
  bool walk_ended_ = false;
  std::string error_;
  bool broken_ = false;
  bool picker_missing_ = false;
};

}  // namespace kav

#endif  // KAV_FINDER_WINDOWS_SESSION_H_
