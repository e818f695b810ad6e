/*
 * Runs PageReader over lists held in memory and compares each page's console text, slots and
 * end-of-list state with what is expected. fill_all() keeps calling fill_page() on one reader
 * until a page gets no entry, and the table test compares the collected pages with its row, so a
 * page too many or too few fails as well. The last test looks at what a single page leaves in the
 * stream.
 */
#include "page_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "picker_text.h"

namespace kav {
namespace {

using kavtest::list_of;
using kavtest::numbered;
using kavtest::page;
using namespace std::string_literals;

// One page as filled: what it showed, and whether the list was exhausted then.
struct Filled {
  std::string shown;
  bool exhausted;
  bool operator==(const Filled& other) const { return shown == other.shown && exhausted == other.exhausted; }
};

// Used by the test library when a comparison fails; PrintToString() escapes the tabs and line
// feeds of the page.
std::ostream& operator<<(std::ostream& out, const Filled& filled) {
  return out << ::testing::PrintToString(filled.shown) << (filled.exhausted ? " exhausted" : " open");
}

struct ListCase {
  const char* name;
  std::string list;
  std::vector<Filled> pages;  // every page until one gets no entry
};

// Rows print as their names in test listings.
void PrintTo(const ListCase& row, std::ostream* out) { *out << row.name; }

// Fills pages until one gets no entry, and checks that the shown count and
// the slots agree with what was shown.
std::vector<Filled> fill_all(const std::string& bytes) {
  std::istringstream list(bytes);
  PageReader pages(list);
  std::vector<Filled> filled;
  // The bound ends the loop should no_entry not come; the longest row has three pages.
  for (int guard = 0; guard < 50; ++guard) {
    std::ostringstream console;
    const PageReader::Fill result = pages.fill_page(console);
    EXPECT_NE(result, PageReader::Fill::out_of_memory);
    if (result == PageReader::Fill::no_entry) {
      EXPECT_EQ(console.str(), "") << "a page with no entry shows nothing";
      break;
    }
    std::vector<std::string> entries;
    // The slots are read before the next fill_page(), and page() builds from them the text the
    // console must hold.
    for (int slot = 0; slot < pages.shown_count(); ++slot) entries.emplace_back(pages.slot(slot).view());
    EXPECT_EQ(console.str(), page(entries));
    filled.push_back({console.str(), pages.exhausted()});
  }
  return filled;
}

// Stands before kLists, whose initialisers read it: within one file such objects are initialised
// in the order of their definitions.
const std::vector<std::string> kTen = numbered("d", 0, 9);

// A page is exhausted when the list ends before its ten slots are full. Ten entries therefore
// leave it open, even with the last unterminated, while eleven give a full open page and then d10
// alone, exhausted. An empty line where a page would begin yields no entry, so what follows it is
// not shown. The last row needs the s suffix, or its text would stop at the NUL.
const ListCase kLists[] = {
    {"empty", "", {}},
    {"first_line_empty", "\nA\nB\n", {}},
    {"one", "a\n", {{page({"a"}), true}}},
    {"ten_with_line_feeds_leave_the_list_open", list_of(kTen), {{page(kTen), false}}},
    {"ten_the_last_unterminated_leave_it_open", list_of(numbered("d", 0, 8)) + "d09", {{page(kTen), false}}},
    {"eleven", list_of(numbered("d", 0, 10)), {{page(kTen), false}, {page({"d10"}), true}}},
    {"unterminated_last_entry_on_the_second_page",
     list_of(kTen) + "x",
     {{page(kTen), false}, {page({"x"}), true}}},
    {"empty_line_ends_a_page", "A\nB\n\nC\n", {{page({"A", "B"}), false}, {page({"C"}), true}}},
    {"two_empty_lines_end_the_list", "A\nB\n\n\nC\n", {{page({"A", "B"}), false}}},
    {"empty_line_after_a_full_page_ends_the_list", list_of(kTen) + "\nX\n", {{page(kTen), false}}},
    {"twenty_five",
     list_of(numbered("e", 0, 24)),
     {{page(numbered("e", 0, 9)), false},
      {page(numbered("e", 10, 19)), false},
      {page(numbered("e", 20, 24)), true}}},
    {"bytes_pass_untouched",
     " lead\ntrail \n\"q\"\r\n\0\xff\n"s,
     {{page({" lead", "trail ", "\"q\"\r", "\0\xff"s}), true}}},
};

class Pages : public ::testing::TestWithParam<ListCase> {};

TEST_P(Pages, AreFilledAndShown) { EXPECT_EQ(fill_all(GetParam().list), GetParam().pages); }

INSTANTIATE_TEST_SUITE_P(Lists, Pages, ::testing::ValuesIn(kLists),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Pages, ReadOnlyWhatAPageNeeds) {
  std::istringstream list(list_of(numbered("d", 0, 14)));
  PageReader pages(list);
  std::ostringstream console;
  ASSERT_EQ(pages.fill_page(console), PageReader::Fill::shown);
  // The iterator takes bytes straight from the stream's buffer, line feeds included, so an entry
  // read ahead past the tenth would be absent here.
  std::string rest(std::istreambuf_iterator<char>(list), {});
  EXPECT_EQ(rest, list_of(numbered("d", 10, 14)));
}

}  // namespace
}  // namespace kav
