#ifndef KAV_FINDER_POSIX_SESSION_H_
#define KAV_FINDER_POSIX_SESSION_H_

// The POSIX half of the picker's run (the PickerSession seam of
// picker_session.h).

#include <chrono>
#include <string>
#include <string_view>

#include "picker_session.h"
#include "posix_child.h"
#include "posix_private_dir.h"
#include "posix_relay.h"

namespace kav {

/// While the picker has not opened its list yet, kav_choose is told as soon
/// as it does, and looks whether the picker is still there every
/// kLastOpenLook. Where it cannot be told (no thread to be had), it looks
/// whether the picker has opened the list after kFirstOpenLook, then after
/// twice as long each time, up to kLastOpenLook.
inline constexpr std::chrono::microseconds kFirstOpenLook{200};
inline constexpr std::chrono::microseconds kLastOpenLook{20000};

/// The picker run on POSIX. The list file in the private directory is a
/// named pipe: the picker starts on it as soon as the search begins the
/// session and shows its first page while the walk goes on; every candidate found
/// later is written into the pipe, and closing it tells the picker the
/// list is complete. The private directory (posix_private_dir.h) is made
/// under `tmpdir` with a hidden name (so that no walk lists it) and removed
/// at every end; an ending signal removes it too (posix_signals.h). The
/// picker's process is a PosixChild. When our standard input is a
/// terminal, the picker's replies come through a PosixReplyRelay, so that
/// the terminal's end leaves; any other input is the picker's own.
class PosixSession final : public PickerSession {
 public:
  /// `picker`: the picker's absolute path, or empty when none was found;
  /// `missing` then says why, or is empty for the usual message.
  /// `dialogue`: the descriptor the picker writes its pages on.
  PosixSession(std::string picker, std::string missing, int dialogue, std::string tmpdir);
  ~PosixSession() override;
  PosixSession(const PosixSession&) = delete;
  PosixSession& operator=(const PosixSession&) = delete;

  bool begin(std::string* error) override;
  bool write(std::string_view bytes, std::string* error) override;
  bool keep_walking() override;
  End finish(std::string* picked, std::string* error) override;
  bool picker_missing() const override { return picker_missing_; }

 private:
  bool open_list(std::string* error);
  bool flush(bool all);
  bool picker_running();
  // Reads the selection file into `*bytes`. Returns false when it cannot:
  // unread_ then says why, unless the picker left no file.
  bool read_selection_file(std::string* bytes);

  std::string picker_;
  std::string missing_;
  int dialogue_;
  std::string tmpdir_;
  PosixPrivateDir directory_;
  // Opens the list on a thread that waits for the picker to open it: the
  // descriptor, or kPickerGone, kNotTold (no thread), or -errno - 1.
  static constexpr int kPickerGone = -1000000;
  static constexpr int kNotTold = -1000001;
  int open_list_told();
  int list_ = -1;
  PosixReplyRelay relay_;  // declared before child_: the picker ends first
  PosixChild child_;
  bool ended_ = false;   // the picker has ended, or closed the list
  bool broken_ = false;  // a write failed: the picker must not finish a partial list
  bool picker_missing_ = false;
  std::string error_;    // why the list could not be written
  std::string pending_;  // written to the pipe when the picker takes it
  std::string unread_;   // why the selection file could not be read
  long lines_written_ = 0;
  std::chrono::steady_clock::time_point last_look_{};
};

}  // namespace kav

#endif  // KAV_FINDER_POSIX_SESSION_H_
