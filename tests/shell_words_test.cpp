/*
 * Checks both directions between a plain name and a shell's word for it: read_typed_line splits a
 * typed line and undoes the quoting, shell_word and posix_quoted add it. Fixed rows pin down each
 * direction, then written words are read back, so a change to one side that the other does not
 * share fails here. The last test covers the lookup of a shell by name.
 */
#include "shell_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kav {
namespace {

using Words = std::vector<std::string>;

struct Read {
  const char* name;
  Shell shell;
  std::string line;
  Words words;  // before the last
  // The last word just as typed, quotes and escapes included, while value has them undone: "cfg\$
  // left open has the value cfg$.
  std::string typed;
  std::string value;
  // The quote the last word is still inside, empty if none. For pwsh an open typographic quote is
  // reported as a plain '.
  std::string open;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Read's namespace; without
// it a failing row is printed as raw bytes.
void PrintTo(const Read& row, std::ostream* out) { *out << row.name; }

// The typographic quote row splits its literals after \x99, since the a that follows would
// otherwise be read as another digit of the escape.
const Read kReads[] = {
    {"posix_quotes_and_escapes",
     Shell::bash,
     R"(kav a\ b 'c d' "e\"f\$" $'g\'h\tk' x)",
     {"kav", "a b", "c d", "e\"f$", "g'h\tk"},
     "x",
     "x",
     ""},
    {"posix_quotes_join_within_a_word", Shell::zsh, R"(kav a'b c'"d e"f )", {"kav", "ab cd ef"}, "", "", ""},
    {"posix_open_single_quote", Shell::bash, "kav 'my pro", {"kav"}, "'my pro", "my pro", "'"},
    {"posix_open_double_quote", Shell::bash, R"(kav "cfg\$)", {"kav"}, R"("cfg\$)", "cfg$", "\""},
    {"posix_open_dollar_quote", Shell::zsh, R"(kav $'a\\b)", {"kav"}, R"($'a\\b)", "a\\b", "$'"},
    {"posix_a_backslash_in_double_quotes_stays_before_others",
     Shell::bash,
     R"(kav "a\b" )",
     {"kav", "a\\b"},
     "",
     "",
     ""},
    {"posix_nothing_expanded", Shell::bash, "kav $HOME ~ *", {"kav", "$HOME", "~"}, "*", "*", ""},
    {"posix_after_a_blank_the_word_is_empty", Shell::bash, "kav -d 2 ", {"kav", "-d", "2"}, "", "", ""},
    {"fish_escapes",
     Shell::fish,
     R"(kav 'it\'s' 'a\b' "a\$b\q" c\ d e\nf g)",
     {"kav", "it's", "a\\b", "a$b\\q", "c d", "e\nf"},
     "g",
     "g",
     ""},
    {"fish_open_quote", Shell::fish, "kav 'a b", {"kav"}, "'a b", "a b", "'"},
    {"pwsh_quotes_doubled",
     Shell::pwsh,
     "kav 'it''s' \"a`\"b\"\"c\" \xE2\x80\x98x\xE2\x80\x99\xE2\x80\x99y\xE2\x80\x99 `$z",
     {"kav", "it's", "a\"b\"c", "x\xE2\x80\x99y"},
     "`$z",
     "$z",
     ""},
    {"pwsh_double_dash_is_a_word", Shell::pwsh, "kav -- --x", {"kav", "--"}, "--x", "--x", ""},
    {"pwsh_open_typographic_quote",
     Shell::pwsh,
     "kav \xE2\x80\x99"
     "a b",
     {"kav"},
     "\xE2\x80\x99"
     "a b",
     "a b",
     "'"},
    {"nu_quotes",
     Shell::nu,
     R"(kav "a\"b\n" 'c\d' `e f` g"h" )",
     {"kav", "a\"b\n", "c\\d", "e f", "g\"h\""},
     "",
     "",
     ""},
    {"nu_open_double_quote", Shell::nu, R"(kav "a b)", {"kav"}, R"("a b)", "a b", "\""},
};

class ReadRows : public ::testing::TestWithParam<Read> {};

TEST_P(ReadRows, Read) {
  const Read& row = GetParam();
  const TypedLine line = read_typed_line(row.shell, row.line);
  EXPECT_EQ(line.words, row.words);
  EXPECT_EQ(line.last.typed, row.typed);
  EXPECT_EQ(line.last.value, row.value);
  EXPECT_EQ(line.last.open, row.open);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadRows, ::testing::ValuesIn(kReads),
                         [](const ::testing::TestParamInfo<Read>& info) {
                           // GoogleTest takes only letters, digits and underscores here, and each
                           // name once, which binds the names in kReads.
                           return std::string(info.param.name);
                         });

struct Written {
  Shell shell;
  std::string text;
  std::string word;
};

TEST(ShellWord, EachShellQuotesOnlyWhatItWouldReadAsSomethingElse) {
  // Quoting depends on what the shell would make of the bare text: 1e3 is a number to pwsh, null
  // and 123 are values to nu, and a comma or = splits arguments in cmd. A quote inside the text is
  // closed around in sh ('it'\''s'), escaped in fish and doubled in pwsh. A leading dash alone
  // brings no quotes.
  const Written cases[] = {
      {Shell::sh, "src", "src"},
      {Shell::sh, "-x", "-x"},
      {Shell::sh, "a b", "'a b'"},
      {Shell::sh, "it's", "'it'\\''s'"},
      {Shell::sh, "", "''"},
      {Shell::bash, "~tilde", "'~tilde'"},
      {Shell::fish, "it's \\ x", "'it\\'s \\\\ x'"},
      {Shell::fish, "year=2024", "year=2024"},
      {Shell::pwsh, "src.d", "src.d"},
      {Shell::pwsh, "-x", "-x"},
      {Shell::pwsh, "--one-file-system", "--one-file-system"},
      {Shell::pwsh, "1e3", "'1e3'"},
      {Shell::pwsh, "$HOME", "'$HOME'"},
      {Shell::pwsh, "caf\xC3\xA9", "'caf\xC3\xA9'"},
      {Shell::pwsh, "it\xE2\x80\x99s 'q'", "'it\xE2\x80\x99\xE2\x80\x99s ''q'''"},
      {Shell::nu, "src", "src"},
      {Shell::nu, "null", "\"null\""},
      {Shell::nu, "123", "\"123\""},
      {Shell::nu, "a\"b\\c", "\"a\\\"b\\\\c\""},
      {Shell::cmd, "-x", "-x"},
      {Shell::cmd, "a b", "\"a b\""},
      {Shell::cmd, "a,b", "\"a,b\""},
      {Shell::cmd, "k=v", "\"k=v\""},
  };
  for (const Written& c : cases) EXPECT_EQ(shell_word(c.shell, c.text), c.word) << c.text;
}

// What a shell's word says, the shell's reading gives back: the two
// directions agree on every awkward name.
TEST(ShellWord, EachShellReadsBackExactlyTheNameWritten) {
  const std::string names[] = {"plain",       "a b",        "it's",        "a\"b",
                               "back\\slash", "$(touch x)", "`x`",         "-rf",
                               "*",           "~x",         "a:b=c d",     "bang!x",
                               "tab\there",   "",           "caf\xC3\xA9", "\xE2\x80\x98q\xE2\x80\x99",
                               "#x",          "null",       "1e3"};
  for (const Shell shell : {Shell::sh, Shell::bash, Shell::zsh, Shell::fish, Shell::pwsh, Shell::nu}) {
    for (const std::string& name : names) {
      // The x after the blank becomes the last word, so the name under test is complete and lands
      // in words, behind kav.
      const TypedLine line = read_typed_line(shell, "kav " + shell_word(shell, name) + " x");
      // Stops the whole test on a wrong count, because words[1] may not exist. A count of 3 would
      // mean that the name was split.
      ASSERT_EQ(line.words.size(), 2u) << name << " in " << static_cast<int>(shell);
      EXPECT_EQ(line.words[1], name) << static_cast<int>(shell);
    }
  }
}

TEST(PosixQuoted, AWordLeftOpenInAQuoteGetsItsQuoteAgainAndClosed) {
  struct Case {
    std::string open;
    std::string text;
    std::string quoted;
  };
  // Inside double quotes, a character bash would act on is moved into single quotes: close, '$',
  // open again. Two of them in a row leave an empty "" between, which adds nothing. For $' the
  // first quote closes an empty $'', and 'x' follows as a word part of its own.
  const Case cases[] = {
      {"", "year=2024", "year=2024"},
      {"", "a b", "'a b'"},
      {"'", "don't", "'don'\\''t'"},
      {"\"", "cfg$HOME", "\"cfg\"'$'\"HOME\""},
      {"\"", "a\"b!`\\", "\"a\"'\"'\"b\"'!'\"\"'`'\"\"'\\'\"\""},
      {"$'", "x", "'''x'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(posix_quoted(c.open, c.text), c.quoted) << c.open << c.text;
    // It takes the open quote's place (the $ of $' stays), and reads back as
    // the text.
    const std::string stays = c.open == "$'" ? "$" : "";
    // The blank ends the word and so puts it in words; without it, back() would be kav.
    EXPECT_EQ(read_typed_line(Shell::bash, "kav " + stays + posix_quoted(c.open, c.text) + " ").words.back(),
              c.text);
  }
}

TEST(ShellNamed, KnowsTheShellsAndNoOther) {
  Shell shell = Shell::sh;
  for (const char* name : {"bash", "zsh", "fish", "pwsh", "nu", "cmd"})
    EXPECT_TRUE(shell_named(name, &shell)) << name;
  // The loop checks only the returned bool and ends on cmd, so nu is asked once more to see the
  // value written.
  EXPECT_TRUE(shell_named("nu", &shell));
  EXPECT_EQ(shell, Shell::nu);
  // Case counts, and sh is refused as a name although Shell::sh exists.
  for (const char* name : {"", "sh", "tcsh", "Bash", "powershell"})
    EXPECT_FALSE(shell_named(name, &shell)) << name;
}

}  // namespace
}  // namespace kav
