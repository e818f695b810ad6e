#include "find_program.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "messages.h"
#include "picker_handoff.h"
#include "setting_path.h"

namespace kav {

namespace {

bool is_separator(PathStyle style, char c) { return c == '/' || (style == PathStyle::windows && c == '\\'); }

// Whether `folder` is named from a root: on Windows a drive's (C:\) or a
// share's (\\host\share), never from the current folder or the current
// folder of a drive (C:bin).
bool rooted(PathStyle style, const std::string& folder) {
  if (style == PathStyle::posix) return !folder.empty() && folder[0] == '/';
  if (folder.size() >= 2 && is_separator(style, folder[0]) && is_separator(style, folder[1])) return true;
  const bool drive = folder.size() >= 3 &&
                     ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z'));
  return drive && folder[1] == ':' && is_separator(style, folder[2]);
}

// `name` in `folder`, one separator between them.
std::string in_folder(PathStyle style, const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (!path.empty() && !is_separator(style, path.back())) path += style == PathStyle::windows ? '\\' : '/';
  path.append(name);
  return path;
}

// The folders of PATH that are looked in, in order, as this platform takes
// them.
std::vector<std::string> path_folders(PathStyle style, const std::string& path) {
  const char between = style == PathStyle::windows ? ';' : ':';
  std::vector<std::string> folders;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(between, start);
    if (end == std::string::npos) end = path.size();
    std::string folder = path.substr(start, end - start);
    start = end + 1;
    if (style == PathStyle::posix) {
      folders.push_back(folder.empty() ? "." : folder);
      continue;
    }
    const std::string bare = unquoted(folder);
    if (rooted(style, bare)) folders.push_back(bare);
  }
  return folders;
}

}  // namespace

FoundProgram find_program(const ProgramPlaces& places, const ProgramProbe& probe) {
  FoundProgram found;
  std::string chosen = probe.variable(places.variable);
  // On Windows a value in quotes, as cmd's set keeps them, is taken
  // without them, and only by its full path: never from the current folder.
  if (places.style == PathStyle::windows) chosen = unquoted(chosen);
  if (!chosen.empty()) {
    if (places.style == PathStyle::windows && !rooted(places.style, chosen)) {
      found.message = unusable_variable_message(places.variable, chosen, "it is no full path");
      return found;
    }
    std::string path = probe.absolute(chosen);
    std::string why;
    if (probe.runnable(path, &why)) {
      found.path = std::move(path);
    } else {
      found.message = unusable_variable_message(places.variable, chosen, why);
    }
    return found;
  }
  std::vector<std::string> candidates;
  if (const std::string own = probe.own_folder(); !own.empty()) {
    candidates.push_back(in_folder(places.style, own, places.name));
    if (!places.installed.empty()) {
      candidates.push_back(
          in_folder(places.style, in_folder(places.style, own, places.installed), places.name));
    }
  }
  if (const std::string path = probe.variable("PATH"); !path.empty()) {
    const std::vector<std::string> folders = path_folders(places.style, path);
    std::transform(folders.begin(), folders.end(), std::back_inserter(candidates),
                   [&](const std::string& folder) {
                     return probe.absolute(in_folder(places.style, folder, places.name));
                   });
  }
  std::string why;
  const auto first = std::find_if(candidates.begin(), candidates.end(), [&](const std::string& candidate) {
    return probe.runnable(candidate, &why);
  });
  if (first != candidates.end()) {
    found.path = *first;
    return found;
  }
  found.message = missing_picker_message(places.name, places.finder);
  return found;
}

}  // namespace kav
