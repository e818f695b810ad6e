#include "posix_paths.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>

#include "control_text.h"

namespace kav {

std::string start_directory(const char* pwd) {
  struct stat here {};
  struct stat named {};
  if (pwd != nullptr && pwd[0] == '/' && ::stat(".", &here) == 0 && ::stat(pwd, &named) == 0 &&
      here.st_dev == named.st_dev && here.st_ino == named.st_ino) {
    return pwd;
  }
  char physical[PATH_MAX];
  if (::getcwd(physical, sizeof physical) == nullptr) return "";
  return physical;
}

bool locale_is_utf8() {
  std::string name;
  for (const char* at = ::nl_langinfo(CODESET); at != nullptr && *at != '\0'; ++at) {
    if (*at != '-') name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*at))));
  }
  return name == "utf8";
}

std::size_t longest_enterable(std::size_t start_length) {
  constexpr std::size_t kRoom = PATH_MAX;
  return start_length + 2 >= kRoom ? 0 : kRoom - start_length - 2;
}

bool PosixPathWriter::write(std::string_view path, std::string& out, LeftOut* why) {
  if (holds_c1_control(path, utf8_)) {
    *why = LeftOut::control_character;
    return false;
  }
  if (path.size() > longest_enterable(start_length_)) {
    *why = LeftOut::too_long;
    return false;
  }
  out.assign(path);
  // Search permission on every directory of the path, as the shell's cd
  // needs it, with the effective ids, as the kernel judges a chdir. A
  // directory gone since it was listed is not this rule's to judge.
  if (::faccessat(AT_FDCWD, out.c_str(), X_OK, AT_EACCESS) != 0 && errno == EACCES) {
    *why = LeftOut::not_searchable;
    return false;
  }
  return true;
}

}  // namespace kav
