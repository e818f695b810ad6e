#ifndef KAV_PICKER_LINE_READER_H_
#define KAV_PICKER_LINE_READER_H_

#include <cstddef>
#include <istream>

#include "entry.h"

namespace kav {

/// What one read of a line found.
enum class LineRead {
  /// A line ended by a line feed, which was consumed and not stored.
  line,
  /// A last line that ends at the end of the input without a line feed.
  /// The end itself is reported only by the next read.
  last_line,
  /// The input was at its end with nothing left to take; `line` is empty.
  /// A read error counts as the end: what it interrupted is dropped.
  end,
  /// The storage for the line could not be obtained; `line` is incomplete
  /// and must not be used.
  out_of_memory,
};

/// A line is taken from the stream in pieces of at most this many bytes.
inline constexpr std::size_t kLinePiece = std::size_t{64} * 1024;

/// Reads the next line of `in` into `line`: the bytes up to the next line
/// feed, of any length and with every other byte kept as it is. Never reads
/// beyond that line feed, so it serves an interactive console too.
LineRead read_line(std::istream& in, Entry& line);

}  // namespace kav

#endif  // KAV_PICKER_LINE_READER_H_
