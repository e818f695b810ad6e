/*
 * Links the paths a walk deals in to directories the shell can change to, and back.
 * PosixPathWriter screens candidates before they are handed on; posix_destination() turns a chosen
 * one into a path and a device and inode identity, and posix_path_destination() does so for a word
 * that may start with "~" or "/". posix_is_here() later compares such an identity with the current
 * directory. The functions that join a relative path to the current directory share
 * start_directory(), so a stale $PWD is judged alike in each.
 */
#include "posix_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "control_text.h"
#include "messages.h"
#include "path_word.h"

namespace kav {

std::string start_directory(const char* pwd) {
  struct stat here {};
  struct stat named {};
  // Device and inode are compared because $PWD is only text: it may name a directory since renamed
  // or replaced. stat follows links, so a $PWD that goes through one is kept as the shell spells
  // it.
  if (pwd != nullptr && pwd[0] == '/' && ::stat(".", &here) == 0 && ::stat(pwd, &named) == 0 &&
      here.st_dev == named.st_dev && here.st_ino == named.st_ino) {
    return pwd;
  }
  char physical[PATH_MAX];
  // On failure errno is left as getcwd set it, and posix_destination() puts it in its message.
  if (::getcwd(physical, sizeof physical) == nullptr) return "";
  return physical;
}

namespace {

#ifdef O_PATH
// An O_PATH descriptor needs no read permission on the directory, yet serves openat and fstat,
// which is all that is done with it.
constexpr int kLookOnly = O_PATH;
#else
constexpr int kLookOnly = O_RDONLY;
#endif

// The text is compared as it stands by posix_is_here(), so both sides must be written here. Device
// 2049 and inode 77 give "2049:77".
std::string identity_of(const struct stat& info) {
  return std::to_string(static_cast<unsigned long long>(info.st_dev)) + ":" +
         std::to_string(static_cast<unsigned long long>(info.st_ino));
}

}  // namespace

bool posix_destination(std::string_view chosen, const std::vector<DirectoryId>& listed, const char* pwd,
                       bool absolute_allowed, Destination* to, std::string* error, bool follow) {
  int at = AT_FDCWD;
  std::size_t from = 0;
  const std::string path(chosen);
  // O_NOFOLLOW guards only the last name of a path, so each name is opened by itself. For "a/b/c",
  // "a" is opened from the current directory, "b" from "a" and "c" from "b", with one descriptor
  // held between steps.
  for (;;) {
    const std::size_t slash = path.find('/', from);
    const std::string name = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    const int below =
        ::openat(at, name.c_str(), kLookOnly | O_DIRECTORY | (follow ? 0 : O_NOFOLLOW) | O_CLOEXEC);
    // Saved first, since the close below may overwrite errno.
    const int failure = errno;
    if (at != AT_FDCWD) ::close(at);
    if (below < 0) {
      // Only a name that leads nowhere, or elsewhere, says that the path
      // changed; any other failure says nothing of the sort.
      if (failure == ENOENT || failure == ENOTDIR || failure == ELOOP) {
        *error = no_longer_listed_message(
            path, failure == ENOENT ? std::string(std::strerror(failure)) : link_in_the_way());
      } else {
        *error = "cannot open '" + path + "': " + std::strerror(failure);
      }
      return false;
    }
    at = below;
    if (slash == std::string::npos) break;
    from = slash + 1;
  }
  struct stat info {};
  // Asked of the open descriptor, not of the path again, so the identity is that of the directory
  // the names just led to.
  const bool known = ::fstat(at, &info) == 0;
  ::close(at);
  if (!known) {
    *error = "cannot look at '" + path + "': " + std::strerror(errno);
    return false;
  }
  // Renamed, and another put in its place, while the page was shown.
  const DirectoryId found{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                          true};
  if (!listed.empty() && std::find(listed.begin(), listed.end(), found) == listed.end()) {
    *error = no_longer_listed_message(path, another_in_its_place());
    return false;
  }
  to->identity = identity_of(info);
  to->path = path;
  if (absolute_allowed) {
    const std::string start = start_directory(pwd);
    if (start.empty()) {
      *error = "cannot tell where this directory is: " + std::string(std::strerror(errno));
      return false;
    }
    // With $PWD stale, a start of "/home/new" and a path of "a/b" give "/home/new/a/b". A start of
    // "/" is dropped, or the result would begin with two slashes.
    if (pwd == nullptr || start != pwd) to->path = (start == "/" ? "" : start) + "/" + path;
  }
  return true;
}

Tree::PathLeads posix_path_destination(std::string_view word, const char* pwd, const char* home,
                                       bool absolute_allowed, Destination* to, std::string* error) {
  std::string path;
  if (!with_home(word, home != nullptr ? home : "", &path)) return Tree::PathLeads::nowhere;
  const bool absolute = !path.empty() && path[0] == '/';
  const std::string start = absolute ? "" : start_directory(pwd);
  if (!absolute && start.empty()) return Tree::PathLeads::nowhere;
  const std::string target = absolute ? path : logical_path(start, path);
  struct stat info {};
  // Only the refused result sets *error; nowhere leaves it alone.
  if (::stat(target.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return Tree::PathLeads::nowhere;
  // As the kernel judges a chdir: search permission, with the effective ids.
  if (::faccessat(AT_FDCWD, target.c_str(), X_OK, AT_EACCESS) != 0) {
    *error = "cannot enter '" + std::string(word) + "': " + std::strerror(errno);
    return Tree::PathLeads::refused;
  }
  to->identity = identity_of(info);
  // An absolute word stands whatever $PWD says; a relative one is replaced by the joined target
  // only when $PWD is unset or stale.
  to->path = absolute_allowed && !absolute && (pwd == nullptr || start != pwd) ? target : path;
  return Tree::PathLeads::directory;
}

std::vector<std::string> posix_path_names(std::string_view word, const char* pwd, const char* home,
                                          std::size_t most) {
  std::vector<std::string> names;
  std::string path;
  if (most == 0 || !with_home(word, home != nullptr ? home : "", &path)) return names;
  // Sought in the word, not in the expanded path: a bare "~" has no slash, though its expansion
  // does.
  const std::size_t slash = word.rfind('/');
  const bool absolute = !path.empty() && path[0] == '/';
  const std::string start = absolute ? "" : start_directory(pwd);
  if (!absolute && start.empty()) return names;
  if (slash == std::string_view::npos) {
    // ".", ".." or "~": the directory itself, to go on from.
    struct stat info {};
    const std::string target = absolute ? path : logical_path(start, path);
    if (::stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) names.push_back(std::string(word) + "/");
    return names;
  }
  const std::string_view stem = word.substr(0, slash + 1);
  const std::string_view begun = word.substr(slash + 1);
  // Expansion changes only the front, so the unfinished name can be cut off the end by length:
  // "~/pro" with a home of "/home/u" gives "/home/u/".
  const std::string in = path.substr(0, path.size() - begun.size());
  const std::string listed = !in.empty() && in[0] == '/' ? logical_path("/", in) : logical_path(start, in);
  DIR* dir = ::opendir(listed.c_str());
  if (dir == nullptr) return names;
  while (const struct dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || name.substr(0, begun.size()) != begun) continue;
    // Hidden names are offered only once the name begun starts with a dot.
    if (name[0] == '.' && (begun.empty() || begun[0] != '.')) continue;
    struct stat info {};
    const std::string at = listed + (listed == "/" ? "" : "/") + std::string(name);
    if (::stat(at.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
    // Built on the stem as typed, so "~/pro" is completed to "~/projects/" with its "~" kept.
    names.push_back(std::string(stem) + std::string(name) + "/");
  }
  ::closedir(dir);
  // readdir promises no order, so sorting comes before the cut; otherwise which names survive
  // would be chance.
  std::sort(names.begin(), names.end());
  if (names.size() > most) names.resize(most);
  return names;
}

Here posix_is_here(std::string_view identity) {
  struct stat here {};
  if (identity.find(':') == std::string_view::npos) return Here::unknown;
  if (::stat(".", &here) != 0) return Here::elsewhere;
  return identity == identity_of(here) ? Here::here : Here::elsewhere;
}

bool locale_is_utf8() {
  std::string name;
  for (const char* at = ::nl_langinfo(CODESET); at != nullptr && *at != '\0'; ++at) {
    // "UTF-8" and "utf8" both reduce to "utf8". The cast is needed because tolower is undefined
    // for negative char values.
    if (*at != '-') name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*at))));
  }
  return name == "utf8";
}

std::size_t longest_enterable(std::size_t start_length) {
  constexpr std::size_t kRoom = PATH_MAX;
  // The 2 is the joining slash and the final null: with a PATH_MAX of 4096, a start of 10 leaves
  // 4084. The test comes first because the unsigned subtraction would wrap for a longer start.
  return start_length + 2 >= kRoom ? 0 : kRoom - start_length - 2;
}

bool PosixPathWriter::write(std::string_view path, std::string& out, LeftOut* why) {
  if (holds_c1_control(path, utf8_)) {
    *why = LeftOut::control_character;
    return false;
  }
  // A path of exactly the limit still passes. When a path is left out, `out` is not touched and
  // `why` holds the reason.
  if (path.size() > longest_enterable(start_length_)) {
    *why = LeftOut::too_long;
    return false;
  }
  // Search permission, which the shell's cd needs too, the lister has
  // asked of each candidate relative to its parent (see search()).
  out.assign(path);
  return true;
}

}  // namespace kav
