#ifndef KAV_FINDER_WINDOWS_SESSION_H_
#define KAV_FINDER_WINDOWS_SESSION_H_

#include <windows.h>

#include <string>
#include <string_view>

#include "picker_session.h"

namespace kav {

/// Makes Ctrl-C and Ctrl-Break stop the walk and end the picker (which
/// gets them too) without ending kav_choose before it has removed its
/// folder, and a console that closes remove the folder at once. Call first
/// thing in main.
void handle_console_events();

/// Whether Ctrl-C or Ctrl-Break came.
bool interrupted();

/// The picker run on Windows. Windows has no named pipe that can stand in
/// a folder under the list file's name, so the whole list is written first,
/// every write checked, and the picker starts on it once the walk is over.
/// The list is in a private folder under `temp` with a hidden name (so that
/// no walk lists it), removed at every end. The picker's standard input is
/// kav_choose's and its output the console (standard error where there is
/// none), so that kav_choose's standard output carries the chosen path only.
class WindowsSession final : public PickerSession {
 public:
  /// `picker`: the picker's absolute path, or empty when none was found.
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
  bool run_picker(DWORD* status, std::string* error);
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
