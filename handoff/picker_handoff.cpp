/*
 * Wraps a picked entry in quotes, unwraps it again, and turns the picker's exit status into a
 * result for its caller. For status 0 the caller's file reader runs first, then the parser.
 */
#include "picker_handoff.h"

namespace kav {

namespace {

constexpr char kQuote = '"';

}  // namespace

bool write_selection(std::string_view picked, const std::function<bool(const char*, std::size_t)>& append) {
  return append(&kQuote, 1) && append(picked.data(), picked.size()) && append(&kQuote, 1);
}

bool read_selection(std::string_view bytes, std::string* picked) {
  // An empty entry is never picked, so a whole selection has three bytes at
  // least.
  if (bytes.size() < 3 || bytes.front() != kQuote || bytes.back() != kQuote) return false;
  // Only the outer quotes are dropped: the five bytes "a"b" give a"b, with the inner quote kept.
  picked->assign(bytes.substr(1, bytes.size() - 2));
  return true;
}

PickerEnd settle_picker_end(unsigned long status,
                            const std::function<bool(std::string* bytes)>& read_selection_file,
                            std::string* picked, std::string* error) {
  if (status == 1) return PickerEnd::nothing;
  if (status != 0) {
    *error = "kav_picker failed with status " + std::to_string(status);
    return PickerEnd::failed;
  }
  std::string bytes;
  // Status 0 is not enough by itself: an unreadable or badly quoted file ends as failed, and
  // picked is then left unassigned.
  if (read_selection_file(&bytes) && read_selection(bytes, picked)) return PickerEnd::picked;
  *error = "kav_picker left no selection";
  return PickerEnd::failed;
}

std::string missing_picker_message(std::string_view picker, std::string_view finder) {
  std::string message = "cannot find ";
  message.append(picker).append(": put it beside ").append(finder);
  message.append(" or on PATH, or set KAV_PICKER to its path");
  return message;
}

}  // namespace kav
