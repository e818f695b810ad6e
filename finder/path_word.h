#ifndef KAV_FINDER_PATH_WORD_H_
#define KAV_FINDER_PATH_WORD_H_

#include <string>
#include <string_view>

namespace kav {

// A lone word that reads as a path is entered as cd would enter it, when
// it leads to a directory: `kav ../x`, `kav /etc`, `kav ~`, `kav .`. What
// reads as a path: a word that begins with "/", "./", "../" or "~/", or is
// ".", ".." or "~"; on Windows a backslash stands for a slash, and a drive
// ("C:", "C:\x") begins a path too. Any other word, "src/lib" included, is
// searched for. A path word that leads to no directory is searched for as
// well, as a word with slashes.

/// Whether `word` reads as a path; `windows`: by Windows' rules too.
bool is_path_word(std::string_view word, bool windows);

/// `word` with its leading "~" (alone, or before a slash) replaced by
/// `home`. Returns false when it has one and `home` is empty: then no
/// directory can be told.
bool with_home(std::string_view word, std::string_view home, std::string* path);

/// The absolute path that `path` leads to from the absolute directory
/// `from`, as POSIX's cd reaches it: by the names given, not by where links
/// lead. An absolute `path` goes from the root instead; "." and empty names
/// are left out, and ".." takes off the name before it (none above the
/// root). (Windows' GetFullPathName does the same there.)
std::string logical_path(std::string_view from, std::string_view path);

}  // namespace kav

#endif  // KAV_FINDER_PATH_WORD_H_
