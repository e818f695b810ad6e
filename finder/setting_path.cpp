/*
 * Picks the temporary folder from two settings, taking the quotes off each before judging whether
 * it is empty or a full path.
 */
#include "setting_path.h"

#include <algorithm>

namespace kav {

std::string unquoted(std::string_view value) {
  std::string text(value);
  text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
  return text;
}

bool is_full_windows_path(std::string_view path) {
  // `C:temp` fails here: without a slash after the colon it is relative to the drive's current
  // directory.
  const bool drive = path.size() >= 3 &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                     path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  return drive || path.substr(0, 2) == "\\\\";
}

bool temp_folder(std::string_view tmp, std::string_view temp, std::string* path, std::string* error) {
  const char* name = "TMP";
  *path = unquoted(tmp);
  // A TMP of nothing but quotes falls through to TEMP; a relative one does not, and is refused
  // below.
  if (path->empty()) {
    name = "TEMP";
    *path = unquoted(temp);
  }
  if (path->empty() || is_full_windows_path(*path)) return true;
  *error = std::string(name) + " is set to \"" + *path + "\", which is no full path: set " + name +
           " to a folder's full path";
  path->clear();
  return false;
}

}  // namespace kav
