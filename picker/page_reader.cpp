/*
 * Reads the list one line at a time and shows each entry before reading the next, until the page
 * is full, an empty slot ends it or memory runs out.
 */
#include "page_reader.h"

#include "line_reader.h"

namespace kav {

PageReader::Fill PageReader::fill_page(std::ostream& console) {
  shown_count_ = 0;
  for (int number = 0; number < kSlots && !exhausted_; ++number) {
    Entry& entry = slots_[number];
    switch (read_line(list_, entry)) {
      case LineRead::out_of_memory:
        return Fill::out_of_memory;
      case LineRead::end:
        exhausted_ = true;
        break;
      case LineRead::line:
      case LineRead::last_line:
        break;
    }
    // An empty slot (the list's end or an empty line) ends the page here.
    if (entry.empty()) break;
    console << '\t' << static_cast<char>('0' + number) << ": ";
    console.write(entry.data(), static_cast<std::streamsize>(entry.size()));
    console << '\n' << std::flush;
    // Slots fill without gaps, so entries in slots 0 to 2 give a count of 3.
    shown_count_ = number + 1;
  }
  return shown_count_ == 0 ? Fill::no_entry : Fill::shown;
}

}  // namespace kav
