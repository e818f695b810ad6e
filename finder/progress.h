#ifndef KAV_FINDER_PROGRESS_H_
#define KAV_FINDER_PROGRESS_H_

#include <chrono>
#include <string>
#include <string_view>

namespace kav {

/// The time, as the progress line reads it: abstract so that tests can move
/// it by hand. SteadyClock is the real one.
class Clock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  virtual ~Clock() = default;
  virtual time_point now() = 0;
};

class SteadyClock : public Clock {
 public:
  time_point now() override { return std::chrono::steady_clock::now(); }
};

/// Where the progress line is drawn: the terminal of the dialogue, written
/// as it is, with no line end added.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void write(std::string_view bytes) = 0;
};

/// The line that says a long search is still at work, on a terminal that
/// nothing else writes to meanwhile: until the walk has found a whole first
/// page of candidates no picker holds the terminal, and a word with few
/// matches or none would leave it blank until the walk ends.
///
/// Nothing shows for the first kFirstAfter; then one line, redrawn at most
/// every kEvery, says the words and how far the walk has got:
///
///   kav: looking for 'src' below 'parser': 81234 directories read, 1 found
///
/// The line is drawn from the start of the cursor's line, after a carriage
/// return, and stops short of the last column, so that it never wraps (a
/// byte is at least as wide as the column it fills); a shorter line is
/// padded with blanks over a longer one, and clear() blanks it out and
/// leaves the cursor at the start of the line. No escape sequence is
/// written, and a control character in a word shows as '?'.
class Progress {
 public:
  static constexpr std::chrono::milliseconds kFirstAfter{500};
  static constexpr std::chrono::milliseconds kEvery{250};

  /// A line for a search for `what` (the words as the messages quote
  /// them) on a terminal `columns` wide, timed from now.
  Progress(Clock& clock, ProgressSink& sink, std::string_view what, int columns);

  /// The walk has read `directories` directories and found `found`
  /// candidates: draws the line when it is due.
  void update(long directories, long found);

  /// Blanks the line out, if it is drawn, before anything else is written
  /// to the terminal; a later update() draws it again.
  void clear();

 private:
  void draw(std::string_view line);

  Clock& clock_;
  ProgressSink& sink_;
  std::string what_;
  std::size_t width_;
  Clock::time_point next_;
  std::size_t shown_ = 0;  // the width on screen, 0 when nothing is
  std::string line_;
};

}  // namespace kav

#endif  // KAV_FINDER_PROGRESS_H_
