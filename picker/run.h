#ifndef KAV_PICKER_RUN_H_
#define KAV_PICKER_RUN_H_

#include <istream>
#include <ostream>
#include <string_view>

#include "list_file.h"
#include "selection_file.h"

namespace kav {

/// What a reply asks for, before the state of the list is taken into account.
struct Verdict {
  enum Kind {
    /// An empty reply: the next page, or the end when the list is exhausted.
    next_page,
    /// A digit that numbers an entry of the page; `slot` is that number.
    pick,
    /// The reply "q": give up.
    quit,
    /// Anything else: show the help text and ask again.
    help,
  };
  Kind kind;
  int slot;
};

/// Judges one reply for a page that shows `shown_count` entries (1 to 10).
Verdict judge_reply(std::string_view reply, int shown_count);

/// One whole run of the picker: shows the entries of `list` a page at a
/// time on `console`, reads replies from `replies` and, after a pick, records
/// the picked entry in `selection`. Returns the exit status: 0 after a pick
/// that reached the selection file, 1 for every other end. `errors` gets
/// nothing but "out of memory".
int run(std::istream& replies, std::ostream& console, std::ostream& errors, ListFile& list,
        SelectionFile& selection);

}  // namespace kav

#endif  // KAV_PICKER_RUN_H_
