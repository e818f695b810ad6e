#include "line_reader.h"

namespace kav {

LineRead read_line(std::istream& in, Entry& line) {
  line.clear();
  // The stream hands over a line in pieces of this size; getline finds the
  // line feed inside the stream's own buffer, so no byte is handled twice.
  char piece[kLinePiece];
  bool took_any = false;
  for (;;) {
    in.getline(piece, sizeof piece);
    const std::streamsize got = in.gcount();
    if (in.bad()) {
      line.clear();
      return LineRead::end;
    }
    if (in.eof()) {
      // Whatever this call stored is the end of an unterminated last line.
      if (!line.append(piece, static_cast<std::size_t>(got))) return LineRead::out_of_memory;
      return took_any || got > 0 ? LineRead::last_line : LineRead::end;
    }
    if (in.fail()) {
      // The piece filled up before a line feed came: keep reading the line.
      in.clear();
      if (!line.append(piece, static_cast<std::size_t>(got))) return LineRead::out_of_memory;
      took_any = true;
      continue;
    }
    // The line feed was extracted and counted, but not stored.
    if (!line.append(piece, static_cast<std::size_t>(got - 1))) return LineRead::out_of_memory;
    return LineRead::line;
  }
}

}  // namespace kav
