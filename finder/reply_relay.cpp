#include "reply_relay.h"

#include <string>

#include "reply_gate.h"

namespace kav {

namespace {

// A line of a lone Ctrl-D: how a terminal's end arrives from a console
// that has no such end, as Wine's on a terminal of its own.
bool is_ctrl_d(std::string_view line) { return line == "\x04\n" || line == "\x04\r\n"; }

}  // namespace

RelayEnd relay_replies(ReplyPorts& ports, const RelayRules& rules) {
  ReplyGate gate;
  std::string pending;  // what came after the last line end
  char piece[4096];
  for (bool ended = false; !ended;) {
    const long got = ports.read(piece, sizeof piece);
    if (got < 0) return RelayEnd::stopped;
    if (got == 0) {
      ended = true;
    } else {
      pending.append(piece, static_cast<std::size_t>(got));
      if (const std::size_t end = rules.ctrl_z_ends ? end_of_replies(pending) : std::string::npos;
          end != std::string::npos) {
        pending.resize(end);
        ended = true;
      }
    }
    std::size_t start = 0;
    for (std::size_t line_end; (line_end = pending.find('\n', start)) != std::string::npos;
         start = line_end + 1) {
      const std::string_view line(pending.data() + start, line_end + 1 - start);
      if (rules.from_terminal && is_ctrl_d(line)) {
        ended = true;
        break;
      }
      if (rules.gated && !ports.wait_for_entries(gate.entries_before(line))) return RelayEnd::stopped;
      if (!ports.hand_on(line) || !ports.taken()) return RelayEnd::stopped;
    }
    pending.erase(0, start);
  }
  // A terminal's end leaves, whatever was typed on the line before it.
  if (rules.from_terminal) return ports.hand_on(kLeaveReply) ? RelayEnd::left : RelayEnd::stopped;
  if (!pending.empty() && !ports.hand_on(pending)) return RelayEnd::stopped;
  // The picker takes the end for empty replies, each a request for a page.
  if (rules.gated && !ports.wait_for_entries(ReplyPorts::kWalkEnd)) return RelayEnd::stopped;
  return RelayEnd::ended;
}

}  // namespace kav
