#ifndef KAV_FINDER_PATH_WRITER_H_
#define KAV_FINDER_PATH_WRITER_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kav {

/// Why a candidate is left out instead of handed on.
enum class LeftOut {
  control_character,  // its path holds one, on every platform (the walk's rule)
  outside_code_page,  // the console's code page cannot hold its path exactly
  bang,               // its path holds a ! that cmd's delayed expansion would expand
  not_enterable,      // cmd would enter another directory, or none (cmd_path.h)
  too_long,           // joined to the current directory, longer than the shell's cd takes
  not_searchable,     // it or a directory above it may not be searched by this user
  not_utf8,           // the calling shell's text is UTF-8 only (shell_text.h)
  pwsh_wildcard,      // PowerShell on POSIX would read its *, ? or \ as another (shell_text.h)
};

/// How many candidates were left out, for each reason.
class LeftOutCounts {
 public:
  static constexpr std::size_t kReasons = 8;

  long& operator[](LeftOut why) { return counts_[static_cast<std::size_t>(why)]; }
  long operator[](LeftOut why) const { return counts_[static_cast<std::size_t>(why)]; }

 private:
  std::array<long, kReasons> counts_{};
};

/// How a candidate's path is written for the picker and for the caller:
/// on POSIX as it is (no writer at all), on Windows in the console's code
/// page. Abstract so that each platform says.
class PathWriter {
 public:
  virtual ~PathWriter() = default;

  /// Writes `path` into `out`. Returns false, with `*why` set, when it
  /// cannot be written exactly: the candidate is then left out and counted.
  virtual bool write(std::string_view path, std::string& out, LeftOut* why) = 0;
};

}  // namespace kav

#endif  // KAV_FINDER_PATH_WRITER_H_
