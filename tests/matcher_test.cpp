#include "matcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "locale_scope.h"

namespace kav {
namespace {

using kavtest::LocaleScope;

// One word against one directory name, under a locale.
struct OneWord {
  const char* locale;
  std::string word;
  std::string name;
  bool matches;
};

void PrintTo(const OneWord& row, std::ostream* out) {
  *out << row.locale << ": " << ::testing::PrintToString(row.word) << " in "
       << ::testing::PrintToString(row.name);
}

class OneWordMatch : public ::testing::TestWithParam<OneWord> {};

TEST_P(OneWordMatch, AsPlainTextInAnyCase) {
  const OneWord& row = GetParam();
  const LocaleScope locale(row.locale);
  ASSERT_TRUE(locale.ok()) << row.locale;
  const Matcher matcher({row.word});
  EXPECT_EQ(matcher.matches(0, row.name), row.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OneWordMatch,
    ::testing::Values(
        // Anywhere in the name, in any case.
        OneWord{"C", "src", "src", true}, OneWord{"C", "src", "SRC-gen", true},
        OneWord{"C", "SrC", "tests_src_x", true}, OneWord{"C", "src", "sr", false},
        OneWord{"C", "src", "s-r-c", false}, OneWord{"C", "", "anything", true},
        // Plain text: pattern characters mean themselves.
        OneWord{"C", "*", "*", true}, OneWord{"C", "*", "abc", false}, OneWord{"C", "a*", "abc", false},
        OneWord{"C", "a*", "xa*y", true}, OneWord{"C", "?", "a", false}, OneWord{"C", "?", "what?", true},
        OneWord{"C", "[a]", "a", false}, OneWord{"C", "[a]", "x[A]", true},
        OneWord{"C", "\\", "back\\slash", true}, OneWord{"C", "\\s", "s", false},
        // Letters beyond ASCII fold under a UTF-8 locale, as `find -iname`
        // folds them; the C locale compares their bytes as they are.
        OneWord{"C.UTF-8",
                "\xc3\x89"
                "COLE",
                "\xc3\xa9"
                "cole",
                true},
        OneWord{"C.UTF-8",
                "\xc3\xa9"
                "cole",
                "\xc3\x89"
                "COLE",
                true},
        OneWord{"C.UTF-8",
                "\xd0\x94"
                "\xd0\x9e"
                "\xd0\x9c",
                "\xd0\xb4"
                "\xd0\xbe"
                "\xd0\xbc",
                true},
        OneWord{"C",
                "\xc3\x89"
                "COLE",
                "\xc3\xa9"
                "cole",
                false},
        OneWord{"C",
                "\xc3\xa9"
                "cole",
                "\xc3\xa9"
                "COLE",
                true},
        // A byte that is no character matches only itself, also next to
        // ASCII that folds.
        OneWord{"C.UTF-8", "caf\xe9", "CAF\xe9", true}, OneWord{"C.UTF-8", "caf\xc9", "caf\xe9", false},
        OneWord{"C.UTF-8", "\xe9", "caf\xc3\xa9", false}, OneWord{"C.UTF-8", "\xff", "a\xff", true},
        // A byte cut off a character is not that character.
        OneWord{"C.UTF-8", "\xc3", "\xc3\xa9", false}));

// Several words, against a whole path: the progress is carried from the top
// as the walk carries it, one name after another.
bool path_matches(const Matcher& matcher, const std::vector<std::string>& path) {
  int progress = 0;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) progress = matcher.advance(progress, path[i]);
  return matcher.matches(progress, path.back());
}

struct SeveralWords {
  std::vector<std::string> words;
  std::vector<std::string> path;
  bool matches;
};

void PrintTo(const SeveralWords& row, std::ostream* out) {
  *out << ::testing::PrintToString(row.words) << " on " << ::testing::PrintToString(row.path);
}

class SeveralWordsMatch : public ::testing::TestWithParam<SeveralWords> {};

TEST_P(SeveralWordsMatch, InOrderOnePerComponent) {
  const LocaleScope locale("C");
  const Matcher matcher(GetParam().words);
  EXPECT_EQ(path_matches(matcher, GetParam().path), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SeveralWordsMatch,
    ::testing::Values(SeveralWords{{"parser", "src"}, {"node_modules", "@babel", "parser", "src"}, true},
                      SeveralWords{{"PARSER", "Src"}, {"node_modules", "@babel", "parser", "src"}, true},
                      SeveralWords{{"src", "parser"}, {"node_modules", "@babel", "parser", "src"}, false},
                      // The last word is in the directory's own name.
                      SeveralWords{{"parser", "src"}, {"parser", "src", "lib"}, false},
                      // Each earlier word in a component of its own, above the last.
                      SeveralWords{{"ab", "ab"}, {"ab", "ab"}, true},
                      SeveralWords{{"ab", "ab"}, {"abab"}, false},
                      SeveralWords{{"a", "b", "c"}, {"a", "x", "b", "y", "c"}, true},
                      SeveralWords{{"a", "b", "c"}, {"ab", "c"}, false},
                      SeveralWords{{"a", "b", "c"}, {"b", "a", "c"}, false},
                      SeveralWords{{"a", "b", "c"}, {"a", "b", "a", "c"}, true},
                      // The first word is never passed over for a later one.
                      SeveralWords{{"a", "b", "c"}, {"b", "b", "c"}, false},
                      // Found as early as they can be, so a later repeat does no harm.
                      SeveralWords{{"x", "y"}, {"x", "x", "x", "y"}, true},
                      SeveralWords{{"x", "y"}, {"y", "x"}, false}));

// Skipped names: the whole name, in any case, under a locale.
struct SameName {
  const char* locale;
  std::vector<std::string> names;
  std::string name;
  bool held;
};

void PrintTo(const SameName& row, std::ostream* out) {
  *out << row.locale << ": " << ::testing::PrintToString(row.name);
}

class NameSetHolds : public ::testing::TestWithParam<SameName> {};

TEST_P(NameSetHolds, TheWholeNameInAnyCase) {
  const SameName& row = GetParam();
  const LocaleScope locale(row.locale);
  ASSERT_TRUE(locale.ok()) << row.locale;
  const NameSet names(row.names);
  EXPECT_EQ(names.holds(row.name), row.held);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NameSetHolds,
    ::testing::Values(SameName{"C", {"node_modules"}, "node_modules", true},
                      SameName{"C", {"node_modules"}, "Node_Modules", true},
                      SameName{"C", {"BUILD", "target"}, "build", true},
                      SameName{"C", {"BUILD", "target"}, "TARGET", true},
                      SameName{"C", {"node_modules"}, "node_modules2", false},
                      SameName{"C", {"node_modules"}, "my_node_modules", false},
                      SameName{"C", {"node_modules"}, "node", false}, SameName{"C", {}, "anything", false},
                      // Beyond ASCII, as the matcher folds: a UTF-8 locale
                      // folds the letter, and the Kelvin sign (three bytes)
                      // folds to a plain k.
                      SameName{"C.UTF-8", {"\xc3\x89t\xc3\xa9"}, "\xc3\xa9T\xc3\x89", true},
                      SameName{"C.UTF-8", {"kit"}, "\xe2\x84\xaait", true},
                      SameName{"C.UTF-8", {"\xe2\x84\xaait"}, "KIT", true},
                      SameName{"C", {"caf\xe9"}, "CAF\xe9", true},
                      SameName{"C", {"caf\xe9"}, "CAF\xc9", false}));

}  // namespace
}  // namespace kav
