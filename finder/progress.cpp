/*
 * Draws a one-line status in place on a terminal, timed by a clock. Both update() and clear() call
 * measure() first, since it restarts line_ with a carriage return and any erasing needed; text or
 * blanks then follow in the same write. shown_ carries the columns left on screen between calls.
 */
#include "progress.h"

#include <algorithm>

#include "control_text.h"

namespace kav {

namespace {

std::size_t width_within(std::size_t columns) { return columns > 1 ? columns - 1 : 0; }

}  // namespace

Progress::Progress(Clock& clock, ProgressSink& sink, std::string_view what, int columns, bool utf8)
    : clock_(clock),
      sink_(sink),
      what_(controls_shown(what, utf8)),
      utf8_(utf8),
      columns_(columns > 0 ? static_cast<std::size_t>(columns) : 0),
      width_(width_within(columns_)),
      next_(clock.now() + kFirstAfter) {}

std::size_t Progress::columns_of(std::string_view text) const {
  if (const long told = sink_.columns_of(text); told >= 0) return static_cast<std::size_t>(told);
  if (!utf8_) return text.size();
  // A UTF-8 sequence's later bytes are 10xxxxxx.
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void Progress::measure() {
  line_.assign("\r");
  const int now = sink_.columns();
  if (now <= 0 || static_cast<std::size_t>(now) == columns_) return;
  columns_ = static_cast<std::size_t>(now);
  width_ = width_within(columns_);
  if (shown_ <= columns_) return;
  // Less one, as a full row does not spill: 80 columns shown on 40 fill two rows, so the cursor
  // goes up 1.
  const std::size_t up = (shown_ - 1) / columns_;
  line_.append("\x1b[" + std::to_string(up) + "A\x1b[J");
  // Already erased, so draw() pads nothing and clear() adds no blanks.
  shown_ = 0;
}

void Progress::update(long directories, long found) {
  const Clock::time_point now = clock_.now();
  if (now < next_) return;
  // Counted from now, so a late call brings no burst of redraws.
  next_ = now + kEvery;
  measure();
  std::string line = "kav: looking for " + what_ + ": " + std::to_string(directories) +
                     (directories == 1 ? " directory read, " : " directories read, ") +
                     std::to_string(found) + " found";
  // Bytes are compared with columns, so non-ASCII text may be cut early.
  if (line.size() > width_) {
    // Cut before a character that would be split: a UTF-8 sequence's
    // later bytes are 10xxxxxx.
    std::size_t end = width_;
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
    line.resize(end);
  }
  if (!line.empty()) {
    draw(line);
  } else if (line_.size() > 1) {
    // Nothing fits any more, but what stood is taken away.
    sink_.write(line_);
  }
}

void Progress::clear() {
  if (shown_ == 0) return;
  measure();
  if (shown_ > 0) {
    line_.append(shown_, ' ');
    line_.push_back('\r');
  }
  sink_.write(line_);
  shown_ = 0;
}

void Progress::draw(std::string_view line) {
  line_.append(line);
  const std::size_t columns = columns_of(line);
  if (columns < shown_) line_.append(shown_ - columns, ' ');
  sink_.write(line_);
  // Padding counts too: 55 columns over 60 add 5 blanks, and shown_ stays 60.
  shown_ = std::max(shown_, columns);
}

}  // namespace kav
