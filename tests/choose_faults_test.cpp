// kav_choose, with its picker, when one system call fails: strace makes it
// fail (-e inject), and each row says which call, with which error, and
// what must follow: the exit status, the message, the path written, and
// nothing left in $TMPDIR. Where strace cannot trace (no ptrace), every row
// is skipped and says why.
//
// A row may limit its fault to the calls on one path (strace -P): a
// directory of the tree, or a name in the private directory. Its count
// ("when") is then of those calls alone, in each process and thread
// apart. The runs are held to one CPU, so that the walk reads on one thread
// and the counts do not hang on which thread reads what.

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "choose_support.h"
#include "messages.h"

namespace kavtest {
namespace {

namespace fs = std::filesystem;

// Enough names, and long enough, that the starting directory takes several
// reads however large a piece the lister reads at once (the kernel hands
// over at most a few pages a call): some 170 KiB of entries.
constexpr int kWide = 2000;
const std::string kPad(60, 'p');

// The tree every row runs in: three candidates for "target" (one below
// "sub"), "only_one", and, when `wide`, kWide candidates for "pad" at the
// top.
void make_tree(const TempDir& tree, bool wide = false) {
  for (int i = 0; wide && i < kWide; ++i)
    fs::create_directory(tree / ("pad_" + std::to_string(i) + "_" + kPad));
  for (const char* path : {"target_one", "target_two", "sub/target_sub", "only_one"})
    fs::create_directories(tree / path);
}

// Whether strace can trace a child here; `*why` says why not.
bool strace_works(std::string* why) {
  ChildSetup setup;
  setup.command = {"strace", "-f", "-qq", "-o", "/dev/null", "true"};
  setup.dir = "/";
  const ChildRun run = run_picker(setup);
  *why = run.err;
  return run.status == 0;
}

// One CPU that this process may run on, for taskset.
std::string one_cpu() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (::sched_getaffinity(0, sizeof mask, &mask) == 0) {
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &mask)) return std::to_string(cpu);
    }
  }
  return "0";
}

struct Injected {
  const char* name;
  std::vector<std::string> args;  // kav_choose's options and words
  std::string only_on;            // strace -P: a path, relative to the tree ("." its top); "-": any
  std::string fault;              // SYSCALL:error=ERRNO[:when=N]
  const char* replies;            // to the picker
  int status;
  std::string err;  // "{tmp}" stands for $TMPDIR
  std::string out;
  bool one_cpu = true;  // false: the readers on threads, as the machine has them
};

void PrintTo(const Injected& row, std::ostream* out) { *out << row.name; }

std::string with_tmp(std::string text, const std::string& tmp) {
  for (std::size_t at = text.find("{tmp}"); at != std::string::npos; at = text.find("{tmp}", at))
    text.replace(at, 5, tmp);
  return text;
}

// `err` without what strace says of a relative path it was given.
std::string without_strace(const std::string& err) {
  std::string kept;
  std::size_t from = 0;
  while (from < err.size()) {
    std::size_t end = err.find('\n', from);
    end = end == std::string::npos ? err.size() : end + 1;
    const std::string line = err.substr(from, end - from);
    if (line.rfind("strace: Requested path ", 0) != 0) kept += line;
    from = end;
  }
  return kept;
}

class InjectedFault : public ::testing::TestWithParam<Injected> {};

TEST_P(InjectedFault, IsSaidAndLeavesNothing) {
  const Injected& row = GetParam();
  std::string why;
  if (!strace_works(&why)) GTEST_SKIP() << "strace cannot trace here: " << why;
  TempDir tree;
  make_tree(tree, std::find(row.args.begin(), row.args.end(), "pad") != row.args.end());
  TempDir tmp;
  ChildSetup setup = choose_setup(tree, tmp, row.args);
  std::vector<std::string> traced = {"strace", "-f", "-qq", "-o", "/dev/null"};
  if (row.one_cpu) traced.insert(traced.begin(), {"taskset", "-c", one_cpu()});
  // strace runs in the tree, and takes a relative path from there.
  if (row.only_on != "-") traced.insert(traced.end(), {"-P", row.only_on});
  const std::string syscall = row.fault.substr(0, row.fault.find(':'));
  traced.insert(traced.end(), {"-e", "trace=" + syscall, "-e", "inject=" + row.fault});
  setup.command.insert(setup.command.begin(), traced.begin(), traced.end());
  // The leak checker of a sanitizer build cannot work under strace.
  setup.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
  setup.input = row.replies;
  const ChildRun run = run_picker(setup);
  EXPECT_EQ(run.status, row.status) << run.err;
  EXPECT_EQ(without_strace(run.err), with_tmp(row.err, tmp.path()));
  EXPECT_EQ(run.out, row.out);
  EXPECT_TRUE(empty_directory(tmp.path())) << "a private directory was left";
}

const std::string kBelowIt = ": what lies below it was not searched\n";

INSTANTIATE_TEST_SUITE_P(
    Rows, InjectedFault,
    ::testing::Values(
        // The walk's reads. After its first piece, the starting directory
        // has given candidates, and loses the rest: said, not silent.
        Injected{"start_after_its_first_piece",
                 {"pad"},
                 ".",
                 "getdents64:error=EIO:when=2",
                 "q\n",
                 1,
                 "kav: could not read this directory" + kBelowIt,
                 ""},
        Injected{"start_at_once",
                 {"pad"},
                 ".",
                 "getdents64:error=EIO:when=1",
                 "",
                 1,
                 "kav: " + kav::unreadable_start_message() + "\n",
                 ""},
        Injected{"a_directory_below_then_no_pick",
                 {"target"},
                 "sub",
                 "getdents64:error=EIO",
                 "q\n",
                 1,
                 "kav: could not read 'sub'" + kBelowIt,
                 ""},
        Injected{"a_directory_below_then_a_pick",
                 {"target"},
                 "sub",
                 "getdents64:error=ENOMEM",
                 "1\n",
                 0,
                 "",
                 "target_two"},
        Injected{"a_directory_below_that_cannot_be_opened",
                 {"target"},
                 "sub",
                 "openat:error=EACCES",
                 "q\n",
                 1,
                 "kav: could not read 'sub'" + kBelowIt,
                 ""},
        Injected{"a_directory_below_out_of_descriptors",
                 {"target"},
                 "sub",
                 "openat:error=EMFILE",
                 "q\n",
                 1,
                 "kav: could not read 'sub'" + kBelowIt,
                 ""},
        Injected{"a_directory_below_read_on_a_thread",
                 {"target"},
                 "sub",
                 "getdents64:error=EIO",
                 "q\n",
                 1,
                 "kav: could not read 'sub'" + kBelowIt,
                 "",
                 false},
        // The private directory and the picker.
        Injected{"the_private_directory",
                 {"target"},
                 "-",
                 "mkdirat:error=EACCES",
                 "",
                 1,
                 "kav: cannot make a temporary directory in {tmp}: Permission denied\n",
                 ""},
        Injected{"the_lists_pipe",
                 {"target"},
                 "-",
                 "mknodat:error=ENOSPC",
                 "",
                 1,
                 "kav: cannot make the list's pipe in {tmp}: No space left on device\n",
                 ""},
        Injected{"the_pickers_process",
                 {"target"},
                 "-",
                 "clone:error=EAGAIN",
                 "",
                 1,
                 "kav: cannot start kav_picker: Resource temporarily unavailable\n",
                 ""},
        Injected{"the_pickers_program",
                 {"target"},
                 KAV_PICKER_PATH,
                 "execve:error=EACCES",
                 "",
                 1,
                 std::string("kav: cannot run ") + KAV_PICKER_PATH + ": Permission denied\n",
                 ""},
        // A lock that cannot be had leaves the run as it was: the private
        // directory is marked instead, and goes with its mark at the end.
        Injected{"the_lock_of_the_private_directory",
                 {"target"},
                 "-",
                 "flock:error=ENOLCK",
                 "1\n",
                 0,
                 "",
                 "target_two"},
        // The picker named by $KAV_PICKER that cannot be looked at, for
        // the reason the system gives.
        Injected{
            "the_picker_looked_at_eio",
            {"target"},
            KAV_PICKER_PATH,
            "access:error=EIO",
            "",
            127,
            "kav: " + kav::unusable_variable_message("KAV_PICKER", KAV_PICKER_PATH, "Input/output error") +
                "\n",
            ""},
        Injected{"the_picker_looked_at_eloop",
                 {"target"},
                 KAV_PICKER_PATH,
                 "access:error=ELOOP",
                 "",
                 127,
                 "kav: " +
                     kav::unusable_variable_message("KAV_PICKER", KAV_PICKER_PATH,
                                                    "Too many levels of symbolic links") +
                     "\n",
                 ""},
        Injected{"the_picker_looked_at_enomem",
                 {"target"},
                 KAV_PICKER_PATH,
                 "access:error=ENOMEM",
                 "",
                 127,
                 "kav: " +
                     kav::unusable_variable_message("KAV_PICKER", KAV_PICKER_PATH, "Cannot allocate memory") +
                     "\n",
                 ""},
        // The check for room for the selection, before the picker starts.
        Injected{"the_room_for_the_selection",
                 {"target"},
                 "kav_dir_selected.txt",
                 "openat:error=EMFILE:when=1",
                 "",
                 1,
                 "kav: cannot make a temporary directory in {tmp}: Too many open files\n",
                 ""},
        // After the pick: the picker's selection, read by kav_choose (its
        // second open of that name: the first makes sure there is room),
        // and the way to the directory picked.
        Injected{"the_selection_read_back",
                 {"target"},
                 "kav_dir_selected.txt",
                 "openat:error=EMFILE:when=2",
                 "0\n",
                 1,
                 "kav: cannot read kav_picker's selection in {tmp}: Too many open files\n",
                 ""},
        Injected{"the_way_to_the_one_found",
                 {"-d", "1", "only_one"},
                 "only_one",
                 "openat:error=EMFILE",
                 "",
                 1,
                 "kav: cannot open 'only_one': Too many open files\n",
                 ""},
        Injected{"the_way_to_the_one_found_gone",
                 {"-d", "1", "only_one"},
                 "only_one",
                 "openat:error=ENOENT",
                 "",
                 1,
                 "kav: 'only_one' is not the directory that was listed any more: No such file or directory\n",
                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The system calls that look at an open descriptor: glibc's fstat is the
// first, a sanitizer's the second.
const char* const kLooks[] = {"newfstatat", "fstat"};

// The call that looked at the private directory just made (the descriptor
// that the open of ".kav." gave), as the main thread of the run that strace
// wrote down in `trace` made it (-f, one line a call, "PID  call(...) =
// result"): its name, and how many calls of that name the thread had made
// up to it, itself included. An empty name when there is none.
std::pair<std::string, long> the_check_of_the_one_made(const std::string& trace) {
  std::string main_pid;
  std::string made;
  long counts[2] = {0, 0};
  std::size_t from = 0;
  while (from < trace.size()) {
    std::size_t end = trace.find('\n', from);
    if (end == std::string::npos) end = trace.size();
    const std::string line = trace.substr(from, end - from);
    from = end + 1;
    const std::size_t blank = line.find(' ');
    const std::size_t at = blank == std::string::npos ? blank : line.find_first_not_of(' ', blank);
    if (at == std::string::npos) continue;
    const std::string pid = line.substr(0, blank);
    const std::string call = line.substr(at);
    if (main_pid.empty()) main_pid = pid;
    if (pid != main_pid) continue;
    if (call.rfind("openat(", 0) == 0 && call.find(", \".kav.") != std::string::npos) {
      made = call.substr(call.rfind("= ") + 2);
      continue;
    }
    for (int look = 0; look < 2; ++look) {
      const std::string name = kLooks[look];
      if (call.rfind(name + "(", 0) != 0) continue;
      ++counts[look];
      const std::string on_made = name + "(" + made + (look == 0 ? ", \"\"" : ",");
      if (!made.empty() && call.rfind(on_made, 0) == 0) return {name, counts[look]};
    }
  }
  return {"", 0};
}

// The check that the private directory just made is ours can fail for
// reasons of its own (an I/O error), and says that reason: not the one of a
// directory put in its place.
TEST(PrivateDirectory, ACheckOfTheOneJustMadeNamesItsFailure) {
  std::string why;
  if (!strace_works(&why)) GTEST_SKIP() << "strace cannot trace here: " << why;
  TempDir tree;
  make_tree(tree);
  const auto traced = [&](const TempDir& tmp, const std::vector<std::string>& options) {
    ChildSetup setup = choose_setup(tree, tmp, {"target"});
    std::vector<std::string> command = {"taskset", "-c", one_cpu(), "strace", "-f", "-qq"};
    command.insert(command.end(), options.begin(), options.end());
    setup.command.insert(setup.command.begin(), command.begin(), command.end());
    setup.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
    setup.input = "q\n";
    return run_picker(setup);
  };
  TempDir calls;
  TempDir first;
  EXPECT_EQ(traced(first, {"-o", calls / "trace", "-e", "trace=openat,newfstatat,fstat"}).status, 1);
  const auto [look, when] = the_check_of_the_one_made(read_file(calls / "trace"));
  ASSERT_GT(when, 0) << read_file(calls / "trace");
  TempDir tmp;
  const ChildRun run = traced(tmp, {"-o", "/dev/null", "-e", "trace=" + look, "-e",
                                    "inject=" + look + ":error=EIO:when=" + std::to_string(when)});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "kav: cannot look at the temporary directory made in " + tmp.path() + ": Input/output error\n");
  // What it could not look at is not known to be its own, and stays, empty,
  // for a later run's sweep.
  for (const std::string& left : private_dirs(tmp.path())) EXPECT_TRUE(empty_directory(tmp / left));
  EXPECT_LE(private_dirs(tmp.path()).size(), 1u);
}

// A run whose private directory could not be locked is not taken for a
// killed one by another run's sweep, which would take its pipe and its
// selection away while its picker waits: run A, unable to lock, waits at
// the picker's prompt while run B comes and goes in the same $TMPDIR; A's
// pick still arrives.
TEST(LockThatCannotBeHad, KeepsAnotherRunsSweepOff) {
  std::string why;
  if (!strace_works(&why)) GTEST_SKIP() << "strace cannot trace here: " << why;
  TempDir tree;
  make_tree(tree);
  TempDir tmp;
  ChildSetup unlocked = choose_setup(tree, tmp, {"target"});
  unlocked.command.insert(unlocked.command.begin(), {"strace", "-f", "-qq", "-o", "/dev/null", "-e",
                                                     "trace=flock", "-e", "inject=flock:error=ENOLCK"});
  unlocked.environment.push_back("ASAN_OPTIONS=detect_leaks=0");
  const StartedChild a = start_child(unlocked);
  ASSERT_NE(read_until(a.fd3, "*", 20).find("target_two"), std::string::npos);
  ChildSetup other = choose_setup(tree, tmp, {"target"});
  other.input = "0\n";
  const ChildRun b = run_picker(other);
  EXPECT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(b.out, "target_one");
  ASSERT_EQ(::write(a.to_child, "1\n", 2), 2);
  EXPECT_EQ(read_until(a.out, "target_two", 20), "target_two");
  const ChildRun ended = wait_child(a.pid, 20);
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(read_until(a.err, "never", 1), "");
  EXPECT_TRUE(empty_directory(tmp.path()));
  for (const int fd : {a.to_child, a.out, a.err, a.fd3}) ::close(fd);
}

}  // namespace
}  // namespace kavtest
