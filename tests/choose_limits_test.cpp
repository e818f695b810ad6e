// kav_choose under the limits of the process it runs in: few descriptors,
// no threads to be had. Whatever the limit, the walk finds every
// candidate, in order; it may only be slower.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "picker_text.h"

namespace kavtest {
namespace {

// A chain of `levels` directories "c", each level with `siblings` more
// beside the chain and a "targetN" at the levels of `targets`. Returns the
// targets' paths, shallowest first.
std::vector<std::string> make_chain(const std::string& top, int levels, int siblings,
                                    const std::vector<int>& targets) {
  std::vector<std::string> found;
  std::string chain = top + "/";
  const auto make = [](const std::string& path) { EXPECT_EQ(::mkdir(path.c_str(), 0755), 0) << path; };
  for (int level = 1; level <= levels; ++level) {
    for (int sibling = 0; sibling < siblings; ++sibling) make(chain + "s" + std::to_string(sibling));
    for (const int target : targets) {
      if (target == level) {
        make(chain + "target" + std::to_string(level));
        found.push_back(chain.substr(top.size() + 1) + "target" + std::to_string(level));
      }
    }
    chain += "c";
    make(chain);
    chain += "/";
  }
  return found;
}

// Runs kav_choose WORD in `tree` under the shell's `limits` (ulimit
// options) with a picker that keeps a copy of its list; returns the list.
std::string list_under(const std::string& tree, const std::string& limits, const std::string& word,
                       ChildRun* run) {
  TempDir tools;
  const std::string copy = tools / "copy";
  write_file(tools / "picker", "#!/bin/sh\ncat kav_dirs_found.txt > '" + copy + "'\nexit 1\n");
  EXPECT_EQ(::chmod((tools / "picker").c_str(), 0755), 0);
  TempDir tmp;
  ChildSetup setup;
  setup.command = {"/bin/bash", "-c", limits + " && exec \"$0\" \"$@\"", KAV_CHOOSE_PATH, word};
  setup.dir = tree;
  setup.environment = {"TMPDIR=" + tmp.path(), "KAV_PICKER=" + tools / "picker"};
  *run = run_picker(setup);
  return read_file(copy);
}

// A descriptor for each level of a chain would run out at ~60 levels here.
TEST(Limits, FewDescriptorsLoseNoCandidateAtAnyDepth) {
  TempDir tree;
  const std::vector<std::string> targets = make_chain(tree.path(), 320, 40, {100, 300});
  for (const char* limits : {"ulimit -n 64", "ulimit -n 1024"}) {
    ChildRun run;
    EXPECT_EQ(list_under(tree.path(), limits, "target", &run), list_of(targets)) << limits;
    EXPECT_EQ(run.err, "") << limits;
    EXPECT_EQ(run.status, 1) << limits << ": the picker gave up";
  }
}

// A thread that cannot be made: for want of processes (which binds all but
// root), and for want of room for its stack (which binds root too).
TEST(Limits, NoThreadToBeHadMeansFewerReadersNotAnEnd) {
  if (kUnderSanitizer) GTEST_SKIP() << "a sanitizer needs more address space than this leaves";
  TempDir tree;
  const std::vector<std::string> targets = make_chain(tree.path(), 30, 20, {5, 25});
  ChildRun run;
  EXPECT_EQ(list_under(tree.path(), "ulimit -u 1 && ulimit -s 4000000 && ulimit -v 2000000", "target", &run),
            list_of(targets));
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 1);
}

}  // namespace
}  // namespace kavtest
