#include "progress.h"

#include <algorithm>

namespace kav {

Progress::Progress(Clock& clock, ProgressSink& sink, std::string_view what, int columns)
    : clock_(clock),
      sink_(sink),
      what_(what),
      width_(columns > 1 ? static_cast<std::size_t>(columns - 1) : 0),
      next_(clock.now() + kFirstAfter) {
  std::replace_if(
      what_.begin(), what_.end(),
      [](char byte) { return static_cast<unsigned char>(byte) < 32 || byte == 127; }, '?');
}

void Progress::update(long directories, long found) {
  const Clock::time_point now = clock_.now();
  if (now < next_) return;
  next_ = now + kEvery;
  std::string line = "kav: looking for " + what_ + ": " + std::to_string(directories) +
                     (directories == 1 ? " directory read, " : " directories read, ") +
                     std::to_string(found) + " found";
  if (line.size() > width_) {
    // Cut before a character that would be split: a UTF-8 sequence's
    // later bytes are 10xxxxxx.
    std::size_t end = width_;
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
    line.resize(end);
  }
  if (!line.empty()) draw(line);
}

void Progress::clear() {
  if (shown_ == 0) return;
  line_.assign("\r");
  line_.append(shown_, ' ');
  line_.push_back('\r');
  sink_.write(line_);
  shown_ = 0;
}

void Progress::draw(std::string_view line) {
  line_.assign("\r");
  line_.append(line);
  if (line.size() < shown_) line_.append(shown_ - line.size(), ' ');
  sink_.write(line_);
  shown_ = std::max(shown_, line.size());
}

}  // namespace kav
