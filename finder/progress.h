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

  /// The terminal's width now, in columns, measured again each time; 0
  /// when it cannot tell, and the width it had stands.
  virtual int columns() { return 0; }

  /// The columns that `text` (no control character in it) fills on the
  /// terminal, a wide character two; -1 when it cannot tell, and each
  /// character counts as one.
  virtual long columns_of(std::string_view text) {
    (void)text;
    return -1;
  }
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
/// return, and stops short of the last column of the terminal's width as
/// it is measured at each drawing, so that it never wraps (a byte is at
/// least as wide as the column it fills); a shorter line is padded with
/// blanks over a longer one, and clear() blanks it out and leaves the
/// cursor at the start of the line. A control character in a word, C1
/// included, shows as '?'.
///
/// When the terminal has narrowed under a line drawn wider than it is now,
/// a terminal that rewraps its lines has spread that line over several
/// rows, the cursor on the last: then, and only then, the line is taken
/// away with escape sequences, the cursor going up to its first row (CSI
/// n A) and what lies below being erased (CSI J), before the next is drawn.
/// For a line of 99 columns on a terminal narrowed to 40, which holds it in
/// three rows (40, 40, 19), that is "\r\x1b[2A\x1b[J".
class Progress {
 public:
  static constexpr std::chrono::milliseconds kFirstAfter{500};
  static constexpr std::chrono::milliseconds kEvery{250};

  /// A line for a search for `what` (the words as the messages quote
  /// them, UTF-8 text when `utf8`) on a terminal `columns` wide to begin
  /// with, timed from now.
  Progress(Clock& clock, ProgressSink& sink, std::string_view what, int columns, bool utf8 = true);

  /// The walk has read `directories` directories and found `found`
  /// candidates: draws the line when it is due.
  void update(long directories, long found);

  /// Blanks the line out, if it is drawn, before anything else is written
  /// to the terminal; a later update() draws it again.
  void clear();

 private:
  // Takes the terminal's width as it is now; starts line_ with what takes
  // away a line that a narrower terminal has spread over several rows.
  void measure();
  void draw(std::string_view line);
  // The columns that `text` fills, as the sink tells them, else one a
  // character.
  std::size_t columns_of(std::string_view text) const;

  Clock& clock_;
  ProgressSink& sink_;
  std::string what_;
  bool utf8_;
  std::size_t columns_;  // the terminal's width, as last measured
  std::size_t width_;    // the most bytes a line may take: one short of it
  Clock::time_point next_;
  std::size_t shown_ = 0;  // the columns on screen, 0 when nothing is
  std::string line_;
};

}  // namespace kav

#endif  // KAV_FINDER_PROGRESS_H_
