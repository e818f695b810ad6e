/*
 * Checks three steps in handling a word typed as a path: telling a path from a plain name, putting
 * the home directory in place of a leading tilde, and resolving dots by the names alone. Each test
 * walks a table and calls one function per row, with made-up directories as plain strings.
 */
#include "path_word.h"

#include <gtest/gtest.h>

#include <string>

namespace kav {
namespace {

struct Word {
  const char* word;
  bool posix;    // reads as a path on POSIX
  bool windows;  // and on Windows
};

TEST(PathWord, ReadsAsAPathByItsBeginning) {
  // A dot, two dots or a tilde counts when the word ends there or a separator follows, so ../x is
  // a path and ..x a name. A drive is one letter and a colon under the same condition: C: and C:/x
  // pass on Windows, C:x does not.
  const Word words[] = {
      {"/", true, true},
      {"/etc", true, true},
      {"./x", true, true},
      {"../x", true, true},
      {".", true, true},
      {"..", true, true},
      {"~", true, true},
      {"~/x", true, true},
      {"../../a/b", true, true},
      // A name that begins with a dot or a tilde is a name.
      {".git", false, false},
      {"..x", false, false},
      {"~x", false, false},
      {"...", false, false},
      {"src/lib", false, false},
      {"x/..", false, false},
      {"", false, false},
      {"-", false, false},
      // Windows' backslash, and its drives.
      {"\\\\x", false, true},
      {".\\\\x", false, true},
      {"..\\\\x", false, true},
      {"~\\\\x", false, true},
      {"C:", false, true},
      {"c:\\\\x", false, true},
      {"C:/x", false, true},
      {"C:x", false, false},
      {"CC:\\\\", false, false},
      {"1:\\\\", false, false},
  };
  for (const Word& w : words) {
    EXPECT_EQ(is_path_word(w.word, false), w.posix) << w.word;
    EXPECT_EQ(is_path_word(w.word, true), w.windows) << w.word << " on Windows";
  }
}

TEST(PathWord, TheHomeStandsForALeadingTilde) {
  struct Case {
    const char* word;
    const char* home;
    bool told;
    std::string path;
  };
  // An empty home is refused just where it is needed: ~/x fails, while ../x is handed back as it
  // came. A tilde inside a path or joined to a name is left alone.
  const Case cases[] = {
      {"~", "/home/u", true, "/home/u"},
      {"~/x/y", "/home/u", true, "/home/u/x/y"},
      {"~\\\\x", "C:\\\\Users\\\\u", true, "C:\\\\Users\\\\u\\\\x"},
      {"~", "", false, ""},
      {"~/x", "", false, ""},
      {"../x", "", true, "../x"},
      {"/a/~", "/home/u", true, "/a/~"},
      {"~x", "/home/u", true, "~x"},
  };
  for (const Case& c : cases) {
    std::string path;
    EXPECT_EQ(with_home(c.word, c.home, &path), c.told) << c.word;
    // After a refusal the content of path is left open, so it is not compared.
    if (c.told) {
      EXPECT_EQ(path, c.path) << c.word;
    }
  }
}

// By the names given, as cd takes them: ".." takes off the name before it,
// whatever a link there leads to.
TEST(PathWord, TheLogicalPathIsMadeOfTheNames) {
  struct Case {
    const char* from;
    const char* path;
    const char* logical;
  };
  // An absolute path discards the starting directory, and a .. at the root stays there. From
  // /home/u, a/../../v adds a, takes it off, takes off u, then adds v: /home/v.
  const Case cases[] = {
      {"/home/u", "..", "/home"},
      {"/home/u", "../x", "/home/x"},
      {"/home/u", ".", "/home/u"},
      {"/home/u", "./a/./b", "/home/u/a/b"},
      {"/home/u", "a//b/", "/home/u/a/b"},
      {"/home/u", "../../..", "/"},
      {"/", "..", "/"},
      {"/home/u", "/etc/../var", "/var"},
      {"/home/u", "/", "/"},
      {"/home/u", "a/../../v", "/home/v"},
      {"/home/u", "...", "/home/u/..."},
  };
  for (const Case& c : cases) EXPECT_EQ(logical_path(c.from, c.path), c.logical) << c.from << " + " << c.path;
}

}  // namespace
}  // namespace kav
