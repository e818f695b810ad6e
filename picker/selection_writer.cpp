/*
 * Quotes one entry onto a stream, flushing before the stream's state becomes the result.
 */
#include "selection_writer.h"

namespace kav {

bool write_selection(std::ostream& selection, const Entry& picked) {
  selection << '"';
  selection.write(picked.data(), static_cast<std::streamsize>(picked.size()));
  selection << '"' << std::flush;
  return !selection.fail();
}

}  // namespace kav
