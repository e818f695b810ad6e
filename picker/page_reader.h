#ifndef KAV_PICKER_PAGE_READER_H_
#define KAV_PICKER_PAGE_READER_H_

#include <istream>
#include <ostream>

#include "entry.h"
#include "picker_handoff.h"

namespace kav {

/// Reads the list file a page at a time into the ten page slots and shows
/// each page as numbered lines. The list is one entry per line; an empty line
/// ends a page and is never shown. Each page continues where the last one
/// stopped: nothing is read twice, and only what a page needs is read.
class PageReader {
 public:
  static constexpr int kSlots = kPageSize;

  /// What filling a page came to.
  enum class Fill {
    /// One to ten entries were shown; see shown_count().
    shown,
    /// The list was at its end, or at an empty line, before the first slot.
    no_entry,
    /// An entry could not be held in memory.
    out_of_memory,
  };

  explicit PageReader(std::istream& list) : list_(list) {}

  /// Fills the slots of the next page from slot 0 upward and shows each
  /// entry on `console` as a line of its own: a tab, the slot number, ": ",
  /// the entry and a line feed, flushed at once.
  Fill fill_page(std::ostream& console);

  /// How many entries the last filled page showed.
  int shown_count() const { return shown_count_; }

  /// Whether a read found the list at its end with nothing left to take.
  /// Reading an unterminated last entry does not set it; the read after does.
  bool exhausted() const { return exhausted_; }

  const Entry& slot(int number) const { return slots_[number]; }

 private:
  std::istream& list_;
  Entry slots_[kSlots];
  int shown_count_ = 0;
  bool exhausted_ = false;
};

}  // namespace kav

#endif  // KAV_PICKER_PAGE_READER_H_
