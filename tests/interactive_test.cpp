// A conversation over pipes that answers each prompt only once it has
// arrived: a prompt or a line left in a buffer makes the wait time out and
// the test fail, rather than hang.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "child_process.h"
#include "picker_text.h"

namespace kavtest {
namespace {

class Conversation {
 public:
  explicit Conversation(const std::string& dir) : child_(start_piped_picker(dir)) {}
  ~Conversation() {
    if (child_.to_child >= 0) ::close(child_.to_child);
    ::close(child_.from_child);
    if (!ended_) {
      ::kill(child_.pid, SIGKILL);
      wait_child(child_.pid, 5);
    }
  }

  /// Reads until everything seen so far ends with `expected`, for at most
  /// five seconds; returns what arrived since the last wait.
  std::string wait_for(const std::string& expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (seen_.size() < expected.size() ||
           seen_.compare(seen_.size() - expected.size(), expected.size(), expected) != 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd ready{child_.from_child, POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
      char bytes[4096];
      const ssize_t got = ::read(child_.from_child, bytes, sizeof bytes);
      if (got <= 0) break;
      seen_.append(bytes, static_cast<std::size_t>(got));
    }
    std::string fresh = seen_.substr(taken_);
    taken_ = seen_.size();
    return fresh;
  }

  void say(const std::string& reply) {
    ASSERT_EQ(::write(child_.to_child, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
  }

  ChildRun end() {
    ::close(child_.to_child);
    child_.to_child = -1;
    ended_ = true;
    ChildRun run = wait_child(child_.pid, 10);
    run.out = seen_.substr(taken_);
    char bytes[4096];
    for (ssize_t got; (got = ::read(child_.from_child, bytes, sizeof bytes)) > 0;) {
      run.out.append(bytes, static_cast<std::size_t>(got));
    }
    return run;
  }

 private:
  PipedChild child_;
  std::string seen_;
  std::size_t taken_ = 0;
  bool ended_ = false;
};

TEST(Interactive, EachPromptArrivesBeforeTheReplyIsWritten) {
  TempDir work;
  write_file(work / "kav_dirs_found.txt", list_of(numbered("d", 0, 11)));
  Conversation talk(work.path());

  const std::string first = as_written("\n" + page(numbered("d", 0, 9)) + "*");
  EXPECT_EQ(talk.wait_for(first), first);
  talk.say("\n");
  const std::string second = as_written("\n" + page(numbered("d", 10, 11)) + "*");
  EXPECT_EQ(talk.wait_for(second), second);
  talk.say("7\n");
  const std::string help = as_written(kHelp + "*");
  EXPECT_EQ(talk.wait_for(help), help);
  talk.say("1\n");

  const ChildRun run = talk.end();
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(read_file(work / "kav_dir_selected.txt"), "\"d11\"");
}

}  // namespace
}  // namespace kavtest
