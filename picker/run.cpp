#include "run.h"

#include "entry.h"
#include "line_reader.h"
#include "page_reader.h"

namespace kav {

namespace {

void write_line(std::ostream& console, std::string_view text, std::string_view name = {}) {
  console << text << name << '\n' << std::flush;
}

int out_of_memory(std::ostream& errors) {
  errors << "out of memory\n" << std::flush;
  return 1;
}

void write_help(std::ostream& console) {
  write_line(console, "Valid input:");
  write_line(console, "\t#0-9 to select a directory");
  write_line(console, "\tENTER for next page");
  write_line(console, "\tq to quit");
}

}  // namespace

Verdict judge_reply(std::string_view reply, int shown_count) {
  if (reply.empty()) return {Verdict::next_page, 0};
  if (reply.size() == 1) {
    // The byte counts as signed, so a byte of 128 or more lands below zero.
    const int d = static_cast<signed char>(reply[0]) - '0';
    if (d >= 0 && d < shown_count && d <= 9) return {Verdict::pick, d};
    if (d == 'q' - '0') return {Verdict::quit, 0};
  }
  return {Verdict::help, 0};
}

int run(std::istream& replies, std::ostream& console, std::ostream& errors, ListFile& list,
        SelectionFile& selection) {
  console << '\n' << std::flush;
  std::istream* entries = list.open();
  // Opened before the list is tested, so a stale selection never survives.
  selection.open();
  if (entries == nullptr) {
    write_line(console, "Could not open ", kListName);
    write_line(console, "kav.cmd may be corrupted");
    return 1;
  }

  PageReader pages(*entries);
  Entry reply;
  for (;;) {
    switch (pages.fill_page(console)) {
      case PageReader::Fill::no_entry:
        return 1;
      case PageReader::Fill::out_of_memory:
        return out_of_memory(errors);
      case PageReader::Fill::shown:
        break;
    }
    Verdict verdict{};
    for (;;) {
      // The prompt must be visible while we wait for the reply.
      console << '*' << std::flush;
      // At the end of the replies every further reply counts as empty.
      if (read_line(replies, reply) == LineRead::out_of_memory) return out_of_memory(errors);
      verdict = judge_reply(reply.view(), pages.shown_count());
      if (verdict.kind != Verdict::help) break;
      write_help(console);
    }
    if (verdict.kind == Verdict::quit) return 1;
    if (verdict.kind == Verdict::pick) {
      list.close();
      // A pick that did not reach the selection file must not look like one.
      if (!selection.record(pages.slot(verdict.slot))) {
        write_line(console, "Could not write ", kSelectionName);
        return 1;
      }
      return 0;
    }
    if (pages.exhausted()) return 1;
    console << '\n' << std::flush;
  }
}

}  // namespace kav
