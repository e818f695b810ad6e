#ifndef KAV_HANDOFF_PICKER_HANDOFF_H_
#define KAV_HANDOFF_PICKER_HANDOFF_H_

// What kav_picker and the program that starts it share: the two files in
// the picker's current directory, the size of its pages, the quoted
// selection, and what the picker's end means to its caller. The picker
// writes these and the finder reads them, on every platform alike.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kav {

/// The list file: one candidate per line, read by the picker.
inline constexpr char kListName[] = "kav_dirs_found.txt";

/// The selection file: the picked entry, quoted, written by the picker.
inline constexpr char kSelectionName[] = "kav_dir_selected.txt";

/// The most entries the picker shows on one page, numbered 0 to 9.
inline constexpr int kPageSize = 10;

/// Writes the selection file's bytes for `picked` through `append`: a double
/// quote, the entry exactly (a quote inside is not escaped), a double quote,
/// no line end. Returns false as soon as `append` does.
bool write_selection(std::string_view picked, const std::function<bool(const char*, std::size_t)>& append);

/// The picked entry out of the selection file's `bytes`. Returns false when
/// they hold no whole selection (empty, half written, or not quoted).
bool read_selection(std::string_view bytes, std::string* picked);

/// What a run of the picker came to, as its caller sees it.
enum class PickerEnd {
  picked,   // the user picked an entry
  nothing,  // the user gave up, or the list ran out
  failed,   // the picker could not do its part
};

/// Settles how the picker ended from its exit status (128 plus the
/// signal's number when a signal ended it): 0 is a pick, whose entry
/// `read_selection_file` reads (it returns false when the file cannot be
/// read, and leaves the bytes in its argument otherwise); 1 is no pick; any
/// other status is a failure. Sets `*picked` for a pick and `*error` for a
/// failure.
PickerEnd settle_picker_end(unsigned long status,
                            const std::function<bool(std::string* bytes)>& read_selection_file,
                            std::string* picked, std::string* error);

/// The message for a picker that cannot be found: `picker` and `finder`
/// are the two programs' names as this platform spells them.
std::string missing_picker_message(std::string_view picker, std::string_view finder);

}  // namespace kav

#endif  // KAV_HANDOFF_PICKER_HANDOFF_H_
