#include "reply_gate.h"

#include "picker_handoff.h"

namespace kav {

std::size_t ReplyGate::entries_to_start() { return kPageSize; }

std::size_t ReplyGate::entries_before(std::string_view line) {
  if (line != "\n" && line != "\r\n") return 0;
  // The next page, whole: one entry past it would be more than it reads.
  ++pages_asked_;
  return pages_asked_ * static_cast<std::size_t>(kPageSize);
}

std::size_t end_of_replies(std::string_view bytes) { return bytes.find('\x1a'); }

}  // namespace kav
