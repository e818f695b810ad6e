// Signals to kav_choose while its picker waits or its walk goes on: it
// ends with 128 plus the signal, the picker ends with it, and nothing is
// left in $TMPDIR; SIGKILL still takes the picker along, and Ctrl-Z stops
// neither.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>

#include "child_process.h"
#include "choose_support.h"

namespace kavtest {
namespace {

namespace fs = std::filesystem;

// A signal, and whether the replies come from a terminal (then through
// kav_choose's relay) or from a pipe (then to the picker itself).
class EndingSignal : public ::testing::TestWithParam<std::tuple<int, bool>> {};

// A signal ends kav_choose with 128 plus its number, ends the picker (so
// nothing is left reading the terminal) and removes the private directory.
// A fault or an abort does the same and then ends kav_choose by the signal.
TEST_P(EndingSignal, EndsThePickerAndLeavesNothing) {
  const auto [signal, at_terminal] = GetParam();
  TempDir tmp;
  AtThePrompt run(tmp.path(), PromptSetup{false, false, at_terminal});
  ASSERT_EQ(run.shown(), mixedcase_page());
  ASSERT_FALSE(empty_directory(tmp.path()));
  ::kill(run.child().pid, signal);
  const ChildRun ended = run.end();
  const bool fault = signal == SIGSEGV || signal == SIGABRT;
  EXPECT_EQ(ended.status, fault ? -1 : 128 + signal);
  EXPECT_EQ(ended.signal, fault ? signal : 0);
  EXPECT_TRUE(empty_directory(tmp.path()));
  // The picker held descriptor 3 too: its end closes it.
  EXPECT_TRUE(closed_within(run.child().fd3, 5)) << "the picker lives on";
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         ::testing::Combine(::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,
                                                              SIGALRM, SIGSEGV, SIGABRT),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(sigabbrev_np(std::get<0>(info.param))) +
                                  (std::get<1>(info.param) ? "_at_a_terminal" : "_from_a_pipe");
                         });

// SIGKILL leaves kav_choose no time for anything: the picker dies with it
// all the same, and never reads what the user types next.
TEST(Choose, ThePickerDiesWithAKilledChooser) {
  TempDir tmp;
  AtThePrompt run(tmp.path());
  ASSERT_EQ(run.shown(), mixedcase_page());
  ::kill(run.child().pid, SIGKILL);
  const ChildRun ended = run.end();
  EXPECT_EQ(ended.signal, SIGKILL);
  EXPECT_TRUE(closed_within(run.child().fd3, 5)) << "the picker lives on";
}

// Ctrl-Z sends SIGTSTP to the whole foreground group, kav_choose and the
// picker: neither may stop, or the shell waiting on kav_choose would freeze;
// whether the replies come from a terminal or from a pipe.
class CtrlZ : public ::testing::TestWithParam<bool> {};

TEST_P(CtrlZ, AtThePromptStopsNothing) {
  TempDir tmp;
  AtThePrompt run(tmp.path(), PromptSetup{true, false, GetParam()});
  ASSERT_EQ(run.shown(), mixedcase_page());
  ASSERT_EQ(::kill(-run.child().pid, SIGTSTP), 0);
  run.reply("1\n");
  const ChildRun ended = run.end();
  EXPECT_FALSE(ended.timed_out);
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(read_until(run.child().out, "deep/er/MIXEDcase", 5), "deep/er/MIXEDcase");
}

INSTANTIATE_TEST_SUITE_P(Replies, CtrlZ, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "at_a_terminal" : "from_a_pipe"; });

// Ctrl-C while the walk goes on, before any picker: kav_choose ends at once
// with 130. strace makes each directory's listing slow, so that the signal
// comes in the middle of the walk; the walk's reads counted show that it
// did not go on.
TEST(Choose, AnInterruptStopsTheWalkAtOnce) {
  if (strace_program() == nullptr) GTEST_SKIP() << "this machine lacks strace";
  TempDir tree;
  constexpr int kDirectories = 40;
  for (int i = 0; i < kDirectories; ++i) fs::create_directories(tree / ("d" + std::to_string(i)));
  TempDir tmp;
  TempDir traced;
  ChildSetup setup = choose_setup(tree, tmp, {"nothing_here"});
  setup.command = {strace_program(),
                   "-f",
                   "-qq",
                   "-e",
                   "trace=execve,getdents64",
                   "-e",
                   "inject=getdents64:delay_exit=100000",
                   "-o",
                   traced / "calls",
                   KAV_CHOOSE_PATH,
                   "nothing_here"};
  setup.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
  const StartedChild strace = start_child(setup);
  // The first line is kav_choose's execve, under its own process id.
  pid_t choose = 0;
  for (int wait = 0; wait < 1000; ++wait) {
    const std::string calls = read_file(traced / "calls");
    if (calls.find("getdents64") != std::string::npos) {
      choose = static_cast<pid_t>(std::stol(calls));
      break;
    }
    ::usleep(10000);
  }
  ASSERT_GT(choose, 0);
  ASSERT_EQ(::kill(choose, SIGINT), 0);
  const ChildRun ended = wait_child(strace.pid, 30);
  EXPECT_EQ(ended.status, 130);
  EXPECT_EQ(read_until(strace.out, "never", 1), "");
  const std::string calls = read_file(traced / "calls");
  const long reads = count_of(calls, "getdents64(");
  EXPECT_LT(reads, kDirectories);
  EXPECT_TRUE(empty_directory(tmp.path()));
  for (const int fd : {strace.to_child, strace.out, strace.err, strace.fd3}) ::close(fd);
}

}  // namespace
}  // namespace kavtest
