#ifndef KAV_FINDER_SHELL_TEXT_H_
#define KAV_FINDER_SHELL_TEXT_H_

#include <string>
#include <string_view>

#include "path_writer.h"

namespace kav {

/// What the calling shell's strings and its change of directory can take
/// of a path, as its function tells kav_choose (--utf-8, --pwsh).
enum class ShellText {
  bytes,  // any bytes: bash, zsh, fish, cmd
  utf8,   // text alone, in UTF-8: nushell
  pwsh,   // UTF-8 text that PowerShell's file system provider reads as it
          // is: on POSIX none of *, ? and \, which it takes for a wildcard
          // or a separator even in -LiteralPath and enters another there
};

/// Whether `bytes` is UTF-8: no byte that starts no character, no
/// character cut short or written longer than it must be, no surrogate,
/// nothing past U+10FFFF.
bool is_utf8(std::string_view bytes);

/// Whether the shell can take `path`, whose names are joined by
/// `separator`; when it cannot, `*why` says why.
bool shell_takes(ShellText text, char separator, std::string_view path, LeftOut* why);

/// Leaves out the paths that the shell cannot take, then hands each other
/// one to `next` (the platform's writer, or none: the path as it is).
class ShellTextWriter final : public PathWriter {
 public:
  ShellTextWriter(ShellText text, char separator, PathWriter* next)
      : text_(text), separator_(separator), next_(next) {}

  bool write(std::string_view path, std::string& out, LeftOut* why) override;

 private:
  ShellText text_;
  char separator_;
  PathWriter* next_;
};

}  // namespace kav

#endif  // KAV_FINDER_SHELL_TEXT_H_
