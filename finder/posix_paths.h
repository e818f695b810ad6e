#ifndef KAV_FINDER_POSIX_PATHS_H_
#define KAV_FINDER_POSIX_PATHS_H_

// The POSIX half of how candidates are written (the PathWriter seam of
// path_writer.h) and of the directory entered at the end
// (Tree::destination() and Tree::is_here() of run_choose.h).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lister.h"
#include "path_writer.h"
#include "run_choose.h"

namespace kav {

/// How candidates are handed on from POSIX: as they are, but only those the
/// terminal shows as they are and the user's shell can enter. Left out:
/// a path that holds a C1 control character in the locale's encoding; one
/// longer than PATH_MAX once joined to the current directory (bash and fish
/// join it before they change directory, and fail with "File name too
/// long"). (One that is, or lies below, a directory this user may not
/// search is left out too, by the walk: the lister asks it relative to the
/// parent it holds open.)
class PosixPathWriter final : public PathWriter {
 public:
  /// `utf8`: the locale's encoding is UTF-8. `start_length`: the length of
  /// the current directory's absolute path as the shell knows it (0 when
  /// it is not known).
  PosixPathWriter(bool utf8, std::size_t start_length) : utf8_(utf8), start_length_(start_length) {}

  bool write(std::string_view path, std::string& out, LeftOut* why) override;

 private:
  bool utf8_;
  std::size_t start_length_;
};

/// The current directory as the shell joins a candidate to it: `pwd` (the
/// shell's $PWD) when it is absolute and names this very directory, else
/// the physical path; empty when neither can be had.
std::string start_directory(const char* pwd);

/// Tree::destination() on POSIX. The chosen path is opened name
/// by name from the current directory, never through a symbolic link, and
/// its device and inode numbers are its identity ("DEV:INO"), which must be
/// one of `listed` (when that is not empty). Where `pwd`
/// (the shell's $PWD) no longer names the current directory (it was
/// renamed, and another put in its place) the shell would join the path to
/// the wrong one, so with `absolute_allowed` it gets the physical absolute
/// path instead. With `follow` (the walk followed links), a link on the
/// way is taken as the walk took it.
bool posix_destination(std::string_view chosen, const std::vector<DirectoryId>& listed, const char* pwd,
                       bool absolute_allowed, Destination* to, std::string* error, bool follow = false);

/// Tree::path_destination() on POSIX: `word` with a leading "~" as `home`
/// (nowhere when that is not set), joined to the current directory as the
/// shell knows it from `pwd` (see start_directory()) and taken by its
/// names, links and all, as cd takes it. Its identity is that of the
/// directory it leads to; its path is the word as the shell is to join it
/// to its $PWD, or, with `absolute_allowed` where `pwd` no longer names the
/// current directory, the absolute path.
Tree::PathLeads posix_path_destination(std::string_view word, const char* pwd, const char* home,
                                       bool absolute_allowed, Destination* to, std::string* error);

/// Tree::path_names() on POSIX, with `pwd` and `home` as for
/// posix_path_destination(): each entry of the directory that leads to a
/// directory, links followed as cd follows them.
std::vector<std::string> posix_path_names(std::string_view word, const char* pwd, const char* home,
                                          std::size_t most);

/// Tree::is_here() on POSIX.
Here posix_is_here(std::string_view identity);

/// Whether the locale's character encoding is UTF-8.
bool locale_is_utf8();

/// The length of the longest path a candidate may have below a current
/// directory whose absolute path is `start_length` bytes long: the two are
/// joined by a slash, and the whole ends in a null within PATH_MAX.
std::size_t longest_enterable(std::size_t start_length);

}  // namespace kav

#endif  // KAV_FINDER_POSIX_PATHS_H_
