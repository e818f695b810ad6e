#ifndef KAV_PICKER_SELECTION_WRITER_H_
#define KAV_PICKER_SELECTION_WRITER_H_

#include <ostream>

#include "entry.h"

namespace kav {

/// Writes the picked entry as the selection: a double quote, the entry's
/// bytes exactly as read (a double quote inside is not escaped), and a double
/// quote, with no line end after it. The entry is written from where it
/// lies, never copied. Returns false when the stream could not take it all.
bool write_selection(std::ostream& selection, const Entry& picked);

}  // namespace kav

#endif  // KAV_PICKER_SELECTION_WRITER_H_
