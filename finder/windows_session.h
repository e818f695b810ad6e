#ifndef KAV_FINDER_WINDOWS_SESSION_H_
#define KAV_FINDER_WINDOWS_SESSION_H_

#include <windows.h>

#include <string>
#include <string_view>

#include "picker_session.h"

namespace kav {

/// The picker run on Windows. Windows has no named pipe that can stand in
/// a folder under the list file's name, so the whole list is written first,
/// every write checked, and the picker starts on it once the walk is over.
/// The list is in a private folder under `temp` with a hidden name (so that
/// no walk lists it), removed at every end; a console that closes removes
/// it too (windows_signals.h). The picker is run by run_child().
class WindowsSession final : public PickerSession {
 public:
  /// `picker`: the picker's absolute path, or KAV_PICKER's value when that
  /// is set (begin() says when it names no file), or empty when none was
  /// found.
  WindowsSession(std::wstring picker, std::wstring temp);
  ~WindowsSession() override;
  WindowsSession(const WindowsSession&) = delete;
  WindowsSession& operator=(const WindowsSession&) = delete;

  bool begin(std::string* error) override;
  bool write(std::string_view bytes, std::string* error) override;
  bool keep_walking() override;
  End finish(std::string* picked, std::string* error) override;
  bool picker_missing() const override { return picker_missing_; }

 private:
  bool flush();
  bool read_selection_file(std::string* bytes) const;
  void remove_private_dir();

  std::wstring picker_;
  std::wstring temp_;
  std::wstring folder_;
  HANDLE list_ = INVALID_HANDLE_VALUE;
  std::string pending_;
  std::string error_;
  bool broken_ = false;
  bool picker_missing_ = false;
};

}  // namespace kav

#endif  // KAV_FINDER_WINDOWS_SESSION_H_
