// The table of hooks that an ending signal runs, in a child process of the
// test's own that takes the signal: which hooks run, in what order, and how
// the process ends.

#include "posix_signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace kav {
namespace {

// Where the hooks say that they ran, one letter each.
int said = -1;
void hook_a() { (void)!::write(said, "a", 1); }
void hook_b() { (void)!::write(said, "b", 1); }
void hook_c() { (void)!::write(said, "c", 1); }
// What the child says when add_signal_hook() did not answer as it should.
void wrong() { (void)!::write(said, "!", 1); }

struct HookRow {
  const char* name;
  void (*hooks_in)();  // adds and takes out hooks, in the child
  int signal;          // then raised
  std::string ran;     // what the hooks said, in order
};

void PrintTo(const HookRow& row, std::ostream* out) { *out << row.name; }

class SignalHooks : public ::testing::TestWithParam<HookRow> {};

TEST_P(SignalHooks, RunLastAddedFirstThenTheSignalEndsTheProcess) {
  const HookRow& row = GetParam();
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_ends[0]);
    said = pipe_ends[1];
    handle_signals();
    row.hooks_in();
    (void)::raise(row.signal);
    ::_exit(99);
  }
  ::close(pipe_ends[1]);
  std::string ran;
  char letter = 0;
  while (::read(pipe_ends[0], &letter, 1) == 1) ran += letter;
  ::close(pipe_ends[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(ran, row.ran);
  const bool fault = row.signal == SIGSEGV || row.signal == SIGABRT;
  if (fault) {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal) << status;
  } else {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + row.signal) << status;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SignalHooks,
    ::testing::Values(HookRow{"none", [] {}, SIGTERM, ""},
                      HookRow{"last_added_first",
                              [] {
                                add_signal_hook(hook_a);
                                add_signal_hook(hook_b);
                                add_signal_hook(hook_c);
                              },
                              SIGINT, "cba"},
                      HookRow{"one_taken_out_between",
                              [] {
                                add_signal_hook(hook_a);
                                const int b = add_signal_hook(hook_b);
                                add_signal_hook(hook_c);
                                remove_signal_hook(b);
                              },
                              SIGHUP, "ca"},
                      HookRow{"one_taken_out_at_the_top_and_another_added",
                              [] {
                                add_signal_hook(hook_a);
                                remove_signal_hook(add_signal_hook(hook_b));
                                add_signal_hook(hook_c);
                              },
                              SIGTERM, "ca"},
                      HookRow{"all_taken_out", [] { remove_signal_hook(add_signal_hook(hook_a)); }, SIGUSR1,
                              ""},
                      HookRow{"a_fault_runs_them_and_then_takes_its_course",
                              [] {
                                add_signal_hook(hook_a);
                                add_signal_hook(hook_b);
                              },
                              SIGSEGV, "ba"},
                      HookRow{"an_abort_too", [] { add_signal_hook(hook_a); }, SIGABRT, "a"},
                      // A full table takes no more, and still runs what it holds.
                      HookRow{"a_full_table",
                              [] {
                                for (int i = 0; i < kMostSignalHooks; ++i) {
                                  if (add_signal_hook(hook_a) != i) wrong();
                                }
                                if (add_signal_hook(hook_b) != -1) wrong();
                              },
                              SIGTERM, std::string(kMostSignalHooks, 'a')}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kav
