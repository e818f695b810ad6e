#ifndef KAV_FINDER_FIND_PROGRAM_H_
#define KAV_FINDER_FIND_PROGRAM_H_

#include <string>
#include <string_view>

namespace kav {

/// What finding the other program asks of the operating system.
/// posix_run.h and windows_run.h give the real ones.
class ProgramProbe {
 public:
  virtual ~ProgramProbe() = default;

  /// The value of the environment variable `name`; empty when it is not
  /// set.
  virtual std::string variable(std::string_view name) const = 0;

  /// The folder of the running program's own file, without a separator at
  /// its end; empty when it cannot be known.
  virtual std::string own_folder() const = 0;

  /// `path` as an absolute path, joined to the current directory when it
  /// is relative; as it is when the current directory cannot be had.
  virtual std::string absolute(const std::string& path) const = 0;

  /// Whether `path` is a program this user may run. When it is not,
  /// `*why` says why, in the system's words.
  virtual bool runnable(const std::string& path, std::string* why) const = 0;
};

/// How a platform spells paths. POSIX: names joined by '/', PATH's folders
/// by ':', an empty folder of PATH is the current one and a relative one
/// lies below it, as the shells have them. Windows: '\\' and ';', a folder
/// of PATH may stand in double quotes, and only a folder from a drive's or
/// a share's root counts: the current folder is never looked in.
enum class PathStyle { posix, windows };

/// Where the other program may be, and what it is called.
struct ProgramPlaces {
  PathStyle style;
  std::string_view variable;   // the environment variable that names it: KAV_PICKER
  std::string_view name;       // its file: kav_picker, kav_picker.exe
  std::string_view finder;     // the finder's file, as the message names it
  std::string_view installed;  // where an install puts it, from the finder's folder; empty: nowhere else
};

/// The other program, found: its absolute path, or, when there is none,
/// empty with `message` saying why.
struct FoundProgram {
  std::string path;
  std::string message;
};

/// Finds the program of `places`: the variable's value when it is set
/// (made absolute; on Windows without its quotes, and only when it is a
/// full path; when it names no program that may run, none, and the
/// message names the value and the reason), else beside the finder, else
/// in the folder an install puts it, else in the folders of PATH in order.
FoundProgram find_program(const ProgramPlaces& places, const ProgramProbe& probe);

}  // namespace kav

#endif  // KAV_FINDER_FIND_PROGRAM_H_
