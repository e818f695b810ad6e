// What kav_choose leaves out of the candidates and counts, on real trees:
// names with control characters by the locale's encoding, what the user may
// not enter, paths too long to enter; and a start it cannot read. What it
// leaves out, completion does not offer.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "choose_support.h"
#include "messages.h"
#include "posix_paths.h"

namespace kavtest {
namespace {

namespace fs = std::filesystem;

// What completing `word` offers, run as `setup` runs the search: the names
// of what the search keeps, and of nothing it leaves out. Completion
// answers what its time allowed, so on a machine busy enough to hold it
// back (the deep trees here take it through scores of levels) an answer
// can come empty: such a run is asked again, a few times.
std::string completed(ChildSetup setup, const std::string& word) {
  setup.command.resize(1);
  setup.command.insert(setup.command.end(), {"--complete", "100", word});
  ChildRun run;
  for (int attempt = 0; attempt < 5 && run.out.empty(); ++attempt) {
    run = run_picker(setup);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
  }
  return run.out;
}

// The last name of `path`, on a line of its own.
std::string name_line(const std::string& path) { return fs::path(path).filename().string() + "\n"; }

// C1 controls (U+0080 to U+009F) are left out and counted with the C0
// ones: in a UTF-8 locale as characters, in an 8-bit one as bytes. Each row
// is a tree of its own in which one candidate is kept.
struct C1Row {
  const char* name;
  const char* locale;
  std::vector<std::string> paths;
  std::string kept;
  int left_out;
};

void PrintTo(const C1Row& row, std::ostream* out) { *out << row.name; }

class C1Controls : public ::testing::TestWithParam<C1Row> {};

TEST_P(C1Controls, AreLeftOutByTheLocalesEncoding) {
  const C1Row& row = GetParam();
  TempDir tree;
  for (const std::string& path : row.paths) fs::create_directories(tree / path);
  TempDir tmp;
  ChildSetup setup = choose_setup(tree, tmp, {"src"});
  setup.environment.push_back(std::string("LC_ALL=") + row.locale);
  const ChildRun run = run_picker(setup);
  EXPECT_EQ(run.out, row.kept);
  EXPECT_EQ(run.err,
            "kav: " + kav::left_out_message(kav::LeftOut::control_character, row.left_out, 0) + "\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.fd3, "") << "one candidate left: no picker";
  EXPECT_EQ(completed(setup, "src"), name_line(row.kept));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, C1Controls,
    ::testing::Values(
        C1Row{"utf8_csi_that_would_erase_a_line",
              "C.UTF-8",
              {"x\xc2\x9b"
               "2K\xc2\x9b"
               "1G        1: src",
               "plain_src"},
              "plain_src",
              1},
        C1Row{"utf8_first_and_last_c1_but_not_the_next",
              "C.UTF-8",
              {"\xc2\x80_src", "\xc2\x9f_src", "\xc2\xa0_src"},
              "\xc2\xa0_src",
              2},
        C1Row{"utf8_a_lone_byte_is_no_character", "C.UTF-8", {"\x9b_src", "\xc2\x85_src"}, "\x9b_src", 1},
        C1Row{"utf8_in_a_parent", "C.UTF-8", {"p\xc2\x9b/src", "q/src"}, "q/src", 1},
        C1Row{"eight_bit_first_and_last_but_not_the_next",
              "C",
              {"\x80_src", "\x9f_src", "\xa0_src"},
              "\xa0_src",
              2},
        C1Row{"eight_bit_inside_utf8", "C", {"caf\xc3\xa9_src", "\xc4\x81_src"}, "caf\xc3\xa9_src", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// What the user's shell cannot enter is left out and counted: a directory
// without search permission for the user, or below one. Root may search
// everything, so as root kav_choose runs as "nobody".
TEST(Choose, WhatTheUserMayNotEnterIsLeftOutAndCounted) {
  TempDir tree;
  open_to_everyone(tree.path());
  for (const char* path : {"a_target", "b_target", "shut/target", "shut_deeper/in/target"}) {
    fs::create_directories(tree / path);
  }
  // Readable, so that the walk lists their names, but not searchable.
  for (const char* path : {"b_target", "shut", "shut_deeper/in"})
    ASSERT_EQ(::chmod((tree / path).c_str(), 0644), 0);
  TempDir tmp;
  ChildSetup setup = choose_setup(tree, tmp, {"target"});
  setup.command[0] = choose_for_nobody(tmp);
  setup.as_nobody = true;
  const ChildRun run = run_picker(setup);
  EXPECT_EQ(run.out, "a_target");
  // shut/target and shut_deeper/in/target cannot be listed either.
  EXPECT_EQ(run.err, "kav: " + kav::left_out_message(kav::LeftOut::not_searchable, 3, 0) + "\nkav: " +
                         kav::unreadable_message({"shut/target", "shut_deeper/in/target"}, 2) + "\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(completed(setup, "target"), "a_target\n");
}

// A starting directory that cannot be read is named as such, not taken for
// one where nothing matched.
TEST(Choose, AnUnreadableStartIsSaidAsSuch) {
  TempDir tree;
  open_to_everyone(tree.path());
  fs::create_directories(tree / "shut/src");
  ASSERT_EQ(::chmod((tree / "shut").c_str(), 0311), 0);
  TempDir tmp;
  ChildSetup setup = choose_setup(tree, tmp, {"src"});
  setup.dir = tree / "shut";
  setup.command[0] = choose_for_nobody(tmp);
  setup.as_nobody = true;
  const ChildRun run = run_picker(setup);
  EXPECT_EQ(run.err, "kav: " + kav::unreadable_start_message() + "\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
}

// Makes the directory `names` (joined by slashes) below `base`, one level
// at a time from its parent, since the whole may be longer than PATH_MAX.
void make_deep(const std::string& base, const std::vector<std::string>& names) {
  int at = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(at, 0);
  for (const std::string& name : names) {
    ASSERT_TRUE(::mkdirat(at, name.c_str(), 0755) == 0 || errno == EEXIST) << name;
    const int below = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(at);
    ASSERT_GE(below, 0);
    at = below;
  }
  ::close(at);
}

// Removes a tree that may be deeper than PATH_MAX, as rm does it.
void remove_deep(const std::string& path) {
  ChildSetup setup;
  setup.command = {"rm", "-rf", "--", path};
  setup.dir = "/";
  EXPECT_EQ(run_picker(setup).status, 0);
}

// bash and fish join a path to the current directory's before they change
// to it: a candidate whose whole path would pass PATH_MAX is left out, one
// that just fits is kept.
TEST(Choose, APathTooLongToEnterIsLeftOutAndCounted) {
  TempDir tree;
  const std::size_t longest = kav::longest_enterable(tree.path().size());
  std::vector<std::string> parents;
  std::size_t length = 0;
  while (length + 2 * 100 + 7 < longest) {
    parents.emplace_back(99, 'd');
    length += 100;
  }
  // The last parent takes up what is left; the two leaves below it, the
  // second one byte longer, are "target" and "otarget".
  parents.emplace_back(longest - length - std::string("/target").size(), 'p');
  const std::string fits = "target";
  const std::string over = "otarget";
  std::vector<std::string> deepest = parents;
  deepest.push_back(fits);
  make_deep(tree.path(), deepest);
  deepest.back() = over;
  make_deep(tree.path(), deepest);
  // Far beyond PATH_MAX: the walk reaches it, the shell could not.
  std::vector<std::string> beyond(30, std::string(199, 'b'));
  beyond.push_back("target_beyond");
  make_deep(tree.path(), beyond);
  TempDir tmp;
  ChildSetup setup = choose_setup(tree, tmp, {"target"});
  const ChildRun run = run_picker(setup);
  std::string expected;
  for (const std::string& name : parents) expected += name + "/";
  expected += fits;
  ASSERT_EQ(expected.size(), longest);
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.err, "kav: " + kav::left_out_message(kav::LeftOut::too_long, 2, 0) + "\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(completed(setup, "target"), name_line(fits));
  remove_deep(tree.path());
}

}  // namespace
}  // namespace kavtest
