/*
 * Passes a candidate through cd's rules, the `!` test and the code page in turn, the first refusal
 * giving the reason.
 */
#include "code_page_writer.h"

#include "cmd_path.h"

namespace kav {

bool CodePageWriter::write(std::string_view path, std::string& out, LeftOut* why) {
  if (cmd_path_fault(path, here_units_) != CmdPathFault::none) {
    *why = LeftOut::not_enterable;
    return false;
  }
  if (delayed_expansion_ && path.find('!') != std::string_view::npos) {
    *why = LeftOut::bang;
    return false;
  }
  if (convert_(code_page_, path, out)) return true;
  *why = LeftOut::outside_code_page;
  return false;
}

std::size_t joined_units(std::wstring_view here) {
  // empty() comes first because back() is undefined on an empty view; `D:\a` gives 5, `D:\` 3.
  return here.size() + (!here.empty() && here.back() == L'\\' ? 0 : 1);
}

}  // namespace kav
