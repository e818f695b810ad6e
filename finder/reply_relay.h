#ifndef KAV_FINDER_REPLY_RELAY_H_
#define KAV_FINDER_REPLY_RELAY_H_

#include <cstddef>
#include <string_view>

namespace kav {

// The user's replies reach the picker through a pipe of ours, line by line,
// so that we decide how they end. The picker takes the end of its input as
// an empty reply, again and again: right for a pipe or a file of replies,
// which turns the pages to the end, but at a terminal the user pressed
// Ctrl-D to leave. So when the replies come from a terminal, its end (or a
// Ctrl-D alone on a line, as a console that knows no such end hands it on)
// is handed on as "q", and an unfinished line before it is dropped:
//
//   typed at a terminal:  "\n"  "2"  (end)        the picker gets: "\n" "q\n"
//   from a pipe:          "\n"  "2"  (end)        the picker gets: "\n" "2" (end)
//
// Only whole lines go on, so that the picker is always at the start of a
// reply when the "q" comes. Where the list file cannot stream, a request
// for the next page also waits until that page is whole (reply_gate.h),
// and so does the end of a pipe's replies.

/// The two ends of the relay, as a platform has them, and what it waits on.
class ReplyPorts {
 public:
  virtual ~ReplyPorts() = default;

  /// Reads what the user typed next into `into`, at most `room` bytes.
  /// Returns how many bytes came; 0 at the end of the user's input; -1
  /// when the relay is to stop (the picker has ended, or reading failed).
  virtual long read(char* into, std::size_t room) = 0;

  /// Hands `bytes` on to the picker. Returns false when it takes no more.
  virtual bool hand_on(std::string_view bytes) = 0;

  /// Waits until `entries` entries are whole in the list file, or the walk
  /// has ended; `kWalkEnd` waits for the walk's end. Returns false when the
  /// relay is to stop. Only called when the replies are gated.
  virtual bool wait_for_entries(std::size_t entries) = 0;

  /// Called once a line has been handed on, before the next one is read:
  /// waits until the picker has taken it, and gives a picker that ends on
  /// it the moment to do so, so that what the user typed ahead for the
  /// shell stays unread. Returns false when the relay is to stop.
  virtual bool taken() { return true; }

  /// What wait_for_entries() takes for the walk's end.
  static constexpr std::size_t kWalkEnd = static_cast<std::size_t>(-1);
};

/// How the replies are relayed.
struct RelayRules {
  bool from_terminal = false;  // they come from a terminal: its end means q
  bool gated = false;          // the list is a plain file that grows (reply_gate.h)
  bool ctrl_z_ends = false;    // the picker reads in text mode, where a Ctrl-Z ends them
};

/// The reply that a terminal's end is handed on as.
inline constexpr std::string_view kLeaveReply = "q\n";

/// How a relay ended.
enum class RelayEnd {
  stopped,  // it was told to stop, or the picker took no more
  ended,    // the replies ended, and their end was handed on
  left,     // the terminal's end was handed on as q
};

/// Relays the replies from `ports` to the picker, line by line, until
/// their end, which it hands on as `rules` say. The caller closes the
/// picker's end afterwards, however it ended.
RelayEnd relay_replies(ReplyPorts& ports, const RelayRules& rules);

}  // namespace kav

#endif  // KAV_FINDER_REPLY_RELAY_H_
