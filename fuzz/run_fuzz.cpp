// Drives whole runs in memory with arbitrary list files and replies, and
// checks what must hold for every input: the status is 0 or 1; the console
// starts with an empty line and holds nothing but entry lines, prompts, the
// help text and the empty lines between pages; the entries shown are the
// list's non-empty lines in order; a pick selects one line of the list
// between double quotes, and every other end selects nothing.
//
// The input's first two bytes give the length of the list file (modulo what
// is left); the list follows, and the rest are the replies.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "memory_files.h"
#include "run.h"

namespace {

const std::string_view kHelp =
    "Valid input:\n\t#0-9 to select a directory\n\tENTER for next page\n\tq to quit\n";

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

void check(bool holds, const char* what) {
  if (!holds) broken(what);
}

std::vector<std::string_view> non_empty_lines(std::string_view list) {
  std::vector<std::string_view> lines;
  while (!list.empty()) {
    const std::size_t end = list.find('\n');
    const std::string_view line = list.substr(0, end);
    if (!line.empty()) lines.push_back(line);
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::size_t list_size = (data[0] | (static_cast<std::size_t>(data[1]) << 8)) % (input.size() + 1);
  const std::string list(input.substr(0, list_size));
  std::istringstream replies(std::string(input.substr(list_size)));
  std::ostringstream console;
  std::ostringstream errors;
  kavtest::MemoryFiles files(list);

  const int status = kav::run(replies, console, errors, files.list, files.selection);

  check(status == 0 || status == 1, "status is 0 or 1");
  check(errors.str().empty(), "nothing on standard error");
  const std::string shown_text = console.str();
  std::string_view shown = shown_text;
  check(!shown.empty() && shown[0] == '\n', "the console begins with an empty line");
  shown.remove_prefix(1);

  const std::vector<std::string_view> lines = non_empty_lines(list);
  std::size_t entries_shown = 0;
  int next_slot = 0;
  while (!shown.empty()) {
    if (shown[0] == '\t') {
      check(shown.size() >= 4 && shown[1] - '0' == next_slot && shown.substr(2, 2) == ": ",
            "an entry line is a tab, its slot's digit and \": \"");
      const std::size_t end = shown.find('\n');
      check(end != std::string_view::npos, "an entry line ends with a line feed");
      check(entries_shown < lines.size() && shown.substr(4, end - 4) == lines[entries_shown],
            "the entries shown are the list's non-empty lines in order");
      ++entries_shown;
      ++next_slot;
      check(next_slot <= 10, "a page holds at most ten entries");
      shown.remove_prefix(end + 1);
    } else if (shown[0] == '*') {
      check(next_slot > 0, "a prompt follows a page with entries");
      shown.remove_prefix(1);
    } else if (shown.substr(0, kHelp.size()) == kHelp) {
      shown.remove_prefix(kHelp.size());
    } else if (shown[0] == '\n') {
      next_slot = 0;  // the empty line between two pages
      shown.remove_prefix(1);
    } else {
      broken("the console holds nothing else");
    }
  }

  const std::string selection = files.selection.bytes;
  if (status == 1) {
    check(selection.empty(), "after status 1 nothing was selected");
  } else {
    check(selection.size() >= 3 && selection.front() == '"' && selection.back() == '"',
          "a selection is quoted");
    const std::string_view picked = std::string_view(selection).substr(1, selection.size() - 2);
    bool in_list = false;
    for (std::size_t seen = 0; seen < entries_shown; ++seen) in_list = in_list || lines[seen] == picked;
    check(in_list, "the selection is one of the lines shown");
    check(files.list.closed, "the list file is closed after a pick");
  }
  return 0;
}
