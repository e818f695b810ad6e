#ifndef KAV_FINDER_CODE_PAGE_WRITER_H_
#define KAV_FINDER_CODE_PAGE_WRITER_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "path_writer.h"

namespace kav {

/// How candidates go to the picker and to cmd on Windows: in the console's
/// code page. One that it cannot hold exactly, that cmd would enter as
/// another or not at all (cmd_path.h), or, when the caller has delayed
/// expansion on, that holds a ! cmd would expand, is left out, never shown
/// as another. Plain text: the conversion is given, so that the tests run
/// on every platform.
class CodePageWriter final : public PathWriter {
 public:
  /// Writes `utf8` in the code page `code_page` into `out`; returns false
  /// when the code page cannot hold it exactly (windows_text.h's
  /// to_code_page()).
  using Convert = bool (*)(unsigned code_page, std::string_view utf8, std::string& out);

  /// `here_units`: the current directory's length in UTF-16 units, with
  /// the backslash that joins a path to it (joined_units()).
  CodePageWriter(unsigned code_page, Convert convert, bool delayed_expansion, std::size_t here_units)
      : code_page_(code_page),
        convert_(convert),
        delayed_expansion_(delayed_expansion),
        here_units_(here_units) {}

  bool write(std::string_view path, std::string& out, LeftOut* why) override;

 private:
  unsigned code_page_;
  Convert convert_;
  bool delayed_expansion_;
  std::size_t here_units_;
};

/// The length of the current directory `here` (in UTF-16 units) as a
/// path is joined to it: a backslash after it, unless it ends in one (a
/// drive's root).
std::size_t joined_units(std::wstring_view here);

}  // namespace kav

#endif  // KAV_FINDER_CODE_PAGE_WRITER_H_
