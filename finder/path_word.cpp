/*
 * Tells whether a word is to be taken as a path, puts the home directory in for a leading tilde,
 * and resolves a path against a directory. All of it works on text and never looks at the disk.
 */
#include "path_word.h"

#include <vector>

namespace kav {

namespace {

bool is_slash(char c, bool windows) { return c == '/' || (windows && c == '\\'); }

// Whether `word` begins with `lead`, and then ends or goes on with a slash.
bool begins_path(std::string_view word, std::string_view lead, bool windows) {
  // The second test keeps names such as ".github" or "..." from passing as "." or "..".
  return word.substr(0, lead.size()) == lead &&
         (word.size() == lead.size() || is_slash(word[lead.size()], windows));
}

}  // namespace

bool is_path_word(std::string_view word, bool windows) {
  if (word.empty()) return false;
  if (is_slash(word[0], windows)) return true;
  if (begins_path(word, ".", windows) || begins_path(word, "..", windows) ||
      begins_path(word, "~", windows)) {
    return true;
  }
  // A drive: a letter and a colon, alone or before a slash.
  const auto letter = static_cast<unsigned char>(word[0]);
  // "C:" and "C:/x" pass, but "C:x" does not, as its third character is no slash.
  return windows && word.size() >= 2 && word[1] == ':' &&
         ((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')) &&
         (word.size() == 2 || is_slash(word[2], windows));
}

bool with_home(std::string_view word, std::string_view home, std::string* path) {
  // A word such as "~user" is copied unchanged. A backslash after the tilde counts here on every
  // platform.
  if (word.empty() || word[0] != '~' || (word.size() > 1 && word[1] != '/' && word[1] != '\\')) {
    path->assign(word);
    return true;
  }
  if (home.empty()) return false;
  path->assign(home);
  path->append(word.substr(1));
  return true;
}

std::string logical_path(std::string_view from, std::string_view path) {
  // Views into from and path, which outlive them; both add to this one list, so ".." in path can
  // take off names that came from from: "../x" from "/a/b" gives "/a/x".
  std::vector<std::string_view> names;
  const auto add = [&names](std::string_view text) {
    for (std::size_t at = 0; at <= text.size();) {
      std::size_t end = text.find('/', at);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view name = text.substr(at, end - at);
      if (name == "..") {
        if (!names.empty()) names.pop_back();
      } else if (!name.empty() && name != ".") {
        names.push_back(name);
      }
      at = end + 1;
    }
  };
  if (path.empty() || path[0] != '/') add(from);
  add(path);
  std::string joined;
  for (const std::string_view name : names) {
    joined += '/';
    joined += name;
  }
  // No names left means the root.
  return joined.empty() ? "/" : joined;
}

}  // namespace kav
