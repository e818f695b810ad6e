#ifndef KAV_FINDER_POSIX_RELAY_H_
#define KAV_FINDER_POSIX_RELAY_H_

// The POSIX half of the reply relay (the ReplyPorts seam of
// reply_relay.h): a thread that reads the terminal for the picker.

#include <atomic>
#include <chrono>
#include <thread>

namespace kav {

/// Once a picker has taken a reply, how long the relay gives it to end
/// before it reads the next line from the terminal: a line typed ahead for
/// the shell then stays the shell's. Far shorter than a person answers.
inline constexpr std::chrono::milliseconds kPickerEndsWithin{100};

/// The replies typed at a terminal, relayed on POSIX to the picker through
/// a pipe by a thread of ours (reply_relay.h), so that the terminal's end
/// (Ctrl-D) leaves like q. The thread holds every signal: the handlers run
/// on the main thread alone, and an ending signal ends it with the process.
class PosixReplyRelay {
 public:
  PosixReplyRelay() = default;
  /// Stops the relay, if it runs.
  ~PosixReplyRelay();
  PosixReplyRelay(const PosixReplyRelay&) = delete;
  PosixReplyRelay& operator=(const PosixReplyRelay&) = delete;

  /// Starts relaying what the terminal `from_user` gives. Returns the
  /// descriptor the picker is to read its replies from (close-on-exec; the
  /// caller closes it once the picker has it), or -1 when no pipe or
  /// thread can be had: the picker then reads the terminal itself.
  int start(int from_user);

  /// Stops the relay without reading more and closes the pipe; the replies
  /// typed since stay on the terminal.
  void stop();

  /// Whether the relay handed on the terminal's end as q: the user's
  /// Ctrl-D echoed no line end, so the caller writes one. Call after stop().
  bool left() const { return left_; }

 private:
  std::thread thread_;
  std::atomic<bool> left_{false};
  int wake_[2] = {-1, -1};  // written to stop the relay
  int to_picker_ = -1;
};

}  // namespace kav

#endif  // KAV_FINDER_POSIX_RELAY_H_
