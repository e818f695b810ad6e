#include "matcher.h"

#include <gtest/gtest.h>

#include <functional>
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

// Words with slashes: each stands for consecutive components, its last
// part where the word stands, each part a substring in any case.
INSTANTIATE_TEST_SUITE_P(
    Slashes, SeveralWordsMatch,
    ::testing::Values(SeveralWords{{"crates/bevy_pbr"}, {"crates", "bevy_pbr"}, true},
                      SeveralWords{{"crates/bevy_pbr"}, {"x", "crates", "bevy_pbr"}, true},
                      SeveralWords{{"CRATES/Bevy"}, {"my_crates", "bevy_pbr"}, true},
                      // Consecutive: the earlier part just above the later.
                      SeveralWords{{"crates/bevy_pbr"}, {"crates", "x", "bevy_pbr"}, false},
                      SeveralWords{{"crates/bevy_pbr"}, {"bevy_pbr", "crates"}, false},
                      // The last part is the candidate's own name; the
                      // starting directory is no part of the path.
                      SeveralWords{{"crates/bevy_pbr"}, {"crates", "bevy_pbr", "src"}, false},
                      SeveralWords{{"crates/bevy_pbr"}, {"bevy_pbr"}, false},
                      SeveralWords{{"ab/ab"}, {"abab"}, false}, SeveralWords{{"ab/ab"}, {"ab", "ab"}, true},
                      // A name can go on one run and start another.
                      SeveralWords{{"a/a/b"}, {"a", "a", "a", "b"}, true},
                      SeveralWords{{"a/b/c"}, {"a", "b", "x", "c"}, false},
                      // Slashes in a row count as one, at either end as none.
                      SeveralWords{{"a//b"}, {"a", "b"}, true}, SeveralWords{{"/b"}, {"x", "b"}, true},
                      SeveralWords{{"a/"}, {"x", "a"}, true},
                      // With other words: each word's run after the one before.
                      SeveralWords{{"src/parser", "lib"}, {"src", "parser", "x", "lib"}, true},
                      SeveralWords{{"src/parser", "lib"}, {"src", "x", "parser", "lib"}, false},
                      SeveralWords{{"a/b", "b"}, {"a", "b", "b"}, true},
                      SeveralWords{{"a/b", "b"}, {"a", "b"}, false},
                      SeveralWords{{"x", "x/y"}, {"x", "x", "y"}, true},
                      SeveralWords{{"x", "x/y"}, {"x", "y"}, false},
                      // A backslash is no slash where names may hold one.
                      SeveralWords{{"a\\b"}, {"a", "b"}, false}, SeveralWords{{"a\\b"}, {"a\\b"}, true}));

// Whether `words` match `path` by the rule itself: the last word's parts
// are the path's last names, and each earlier word's a run of its own,
// in order, above them. Tried every way, with no progress to carry.
bool by_the_rule(const std::vector<std::vector<std::string>>& words, const std::vector<std::string>& path) {
  const auto holds = [](const std::string& name, const std::string& part) {
    return name.find(part) != std::string::npos;
  };
  const auto run_at = [&](const std::vector<std::string>& parts, std::size_t at) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (!holds(path[at + i], parts[i])) return false;
    }
    return true;
  };
  const std::vector<std::string>& last = words.back();
  if (path.size() < last.size() || !run_at(last, path.size() - last.size())) return false;
  // The earlier words, each in a run that ends before the next begins.
  std::function<bool(std::size_t, std::size_t)> fits = [&](std::size_t word, std::size_t from) {
    if (word + 1 == words.size()) return from <= path.size() - last.size();
    for (std::size_t at = from; at + words[word].size() <= path.size() - last.size(); ++at) {
      if (run_at(words[word], at) && fits(word + 1, at + words[word].size())) return true;
    }
    return false;
  };
  return fits(0, 0);
}

// Every path of up to five names from a few that hold each other, against
// words of one to three parts: the progress the walk carries agrees with
// the rule.
TEST(SlashWords, AgreeWithTheRuleOnEveryShortPath) {
  const LocaleScope locale("C");
  const std::vector<std::string> names = {"a", "b", "ab"};
  const std::vector<std::vector<std::vector<std::string>>> all_words = {
      {{"a", "b"}},
      {{"a", "a", "b"}},
      {{"a", "ab", "b"}},
      {{"ab", "a"}},
      {{"a"}, {"a", "b"}},
      {{"a", "b"}, {"b"}},
      {{"b", "a"}, {"a", "b"}},
      {{"a", "a"}, {"a", "a"}},
      {{"a"}, {"b"}, {"a", "b"}},
  };
  std::vector<std::vector<std::string>> paths = {{}};
  for (std::size_t grown = 0; grown < paths.size(); ++grown) {
    if (paths[grown].size() == 5) continue;
    for (const std::string& name : names) {
      std::vector<std::string> longer = paths[grown];
      longer.push_back(name);
      paths.push_back(longer);
    }
  }
  for (const auto& words : all_words) {
    std::vector<std::string> typed;
    for (const auto& parts : words) {
      std::string word;
      for (const std::string& part : parts) word += (word.empty() ? "" : "/") + part;
      typed.push_back(word);
    }
    const Matcher matcher(typed);
    for (const auto& path : paths) {
      if (path.empty()) continue;
      EXPECT_EQ(path_matches(matcher, path), by_the_rule(words, path))
          << ::testing::PrintToString(typed) << " on " << ::testing::PrintToString(path);
    }
  }
}

// How many progress values words take: a word of k parts 2^(k-1), so that
// the walk's room for them bounds the slashes.
TEST(SlashWords, ProgressValuesGrowWithTheParts) {
  EXPECT_EQ(Matcher::progress_values({}), 1u);
  EXPECT_EQ(Matcher::progress_values({"a", "b", "c"}), 3u);
  EXPECT_EQ(Matcher::progress_values({"a/b"}), 2u);
  EXPECT_EQ(Matcher::progress_values({"a/b/c", "d//e/"}), 6u);
  std::string word = "p";
  while (Matcher::progress_values({word}) < kMostProgress) word += "/p";
  EXPECT_EQ(Matcher::progress_values({word}), kMostProgress);
  // The deepest progress still fits, and matches.
  const Matcher matcher({word});
  std::vector<std::string> path;
  for (char c : word) {
    if (c == 'p') path.emplace_back("p");
  }
  EXPECT_TRUE(path_matches(matcher, path));
  EXPECT_GT(Matcher::progress_values({word + "/p"}), kMostProgress);
  EXPECT_GT(Matcher::progress_values({word, "q"}), kMostProgress);
}

// How many names of a candidate's path the last word covers.
TEST(SlashWords, TheLastWordCoversOneNameForEachPart) {
  EXPECT_EQ(Matcher({}).last_names(), 1u);
  EXPECT_EQ(Matcher({"a/b", "c"}).last_names(), 1u);
  EXPECT_EQ(Matcher({"c", "a//b/"}).last_names(), 2u);
}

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
