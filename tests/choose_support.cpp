/*
 * Builds the surroundings in which the kav_choose tests run it: directory trees, environments,
 * mounts, a pseudo-terminal and copies another user may run. choose_setup() fills a ChildSetup,
 * which run_as_nobody() may then rewrite, and AtThePrompt starts it and reads descriptor 3 up to
 * the prompt's "*". From there a test sends a reply or a signal, calls end() for the result and
 * reads what is left in the pipes before the object goes. The Wine helpers run the Windows program
 * to its end instead, and compare the temporary folder before and after.
 */
#include "choose_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "picker_text.h"

namespace kavtest {

namespace fs = std::filesystem;

namespace {

// The awkward names, one a line, that the shell tests read too.
std::vector<std::string> awkward_names() {
  std::vector<std::string> names;
  std::string name;
  // A name is stored when its newline comes, so the file's last name needs one too: "a\nb" would
  // give "a" alone.
  for (const char c : read_file(KAV_FIXTURES_DIR "/awkward-names")) {
    if (c != '\n') {
      name += c;
      continue;
    }
    names.push_back(name);
    name.clear();
  }
  return names;
}

}  // namespace

void make_awkward_tree(const std::string& tree) {
  for (const std::string& name : awkward_names()) fs::create_directories(tree + "/" + name + "/" + name);
  for (const char* path : {"MixedCase", "deep/er/MIXEDcase", ".hidden/target_h", ".git/objects",
                           "linefeed_ok", "line\nfeed/nested", "zz_\r\t0: safe"}) {
    fs::create_directories(tree + "/" + path);
  }
  // The target is relative to the link's own directory, so this points back at the tree itself,
  // and a walk that followed it would go round in circles.
  fs::create_directory_symlink(".", tree + "/loop");
  fs::create_directory_symlink("MixedCase", tree + "/linked_mixedcase");
  // This file and the link above match "mixedcase" too, yet mixedcase_page() lists neither;
  // renaming them would weaken that check.
  write_file(tree + "/mixedcase_file", "");
}

// Throws when `path` cannot be examined, so a missing directory does not pass for an empty one.
bool empty_directory(const std::string& path) { return fs::is_empty(path); }

ChildSetup choose_setup(const TempDir& tree, const TempDir& tmp, const std::vector<std::string>& args) {
  ChildSetup setup;
  setup.command = {KAV_CHOOSE_PATH};
  setup.command.insert(setup.command.end(), args.begin(), args.end());
  setup.dir = tree.path();
  setup.fd3_pipe = true;
  setup.environment = {"TMPDIR=" + tmp.path(), std::string("KAV_PICKER=") + KAV_PICKER_PATH,
                       "LC_ALL=C.UTF-8"};
  return setup;
}

const char* strace_program() { return *KAV_STRACE != '\0' ? KAV_STRACE : nullptr; }

long count_of(const std::string& text, const std::string& word) {
  long count = 0;
  // The search resumes one character further on, so overlapping matches count: "aa" occurs twice
  // in "aaa".
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
  return count;
}

// A failed ASSERT leaves just this function; the caller goes on, with the test marked as failed.
void open_to_everyone(const std::string& path) { ASSERT_EQ(::chmod(path.c_str(), 0755), 0); }

std::string choose_for_nobody(const TempDir& dir) {
  open_to_everyone(dir.path());
  const std::string copy = dir.path() + "/kav_choose";
  fs::copy_file(KAV_CHOOSE_PATH, copy, fs::copy_options::overwrite_existing);
  open_to_everyone(copy);
  return copy;
}

std::set<std::string> private_dirs(const std::string& tmpdir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(tmpdir)) {
    const std::string name = entry.path().filename().string();
    // Five characters of prefix and six more: ".kav.Ab12Cd" counts, ".kav.old" does not.
    if (name.rfind(".kav.", 0) == 0 && name.size() == 11) names.insert(name);
  }
  return names;
}

Mounted::Mounted(const std::string& at, const char* options) : at_(at) {
  // Without root the mount is not even tried; either way a failure shows in ok(), not as a failed
  // test.
  mounted_ = ::geteuid() == 0 && ::mount("kav_test", at.c_str(), "tmpfs", 0, options) == 0;
}

Mounted::Mounted(Bind, const std::string& from, const std::string& at) : at_(at) {
  mounted_ = ::geteuid() == 0 && ::mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

Mounted::~Mounted() {
  // MNT_DETACH takes the mount out of the tree even while some process still uses it, where a
  // plain unmount would fail as busy.
  if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
}

void Mounted::make_read_only() {
  mounted_ = ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0 && mounted_;
}

Terminal::Terminal() {
  // O_NOCTTY keeps this from becoming the test's controlling terminal, and O_CLOEXEC keeps these
  // descriptors from staying open in programs the test starts.
  near_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (near_ < 0 || ::grantpt(near_) != 0 || ::unlockpt(near_) != 0) throw std::runtime_error("no terminal");
  far_ = ::open(::ptsname(near_), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios modes{};
  if (far_ < 0 || ::tcgetattr(far_, &modes) != 0) throw std::runtime_error("no terminal");
  // In canonical mode a reader gets whole lines, so a reply needs its newline or end_of_input()
  // before it arrives. Without echo, typed bytes do not come back to the near end.
  modes.c_lflag |= ICANON;
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  if (::tcsetattr(far_, TCSANOW, &modes) != 0) throw std::runtime_error("no terminal");
  end_of_input_ = static_cast<char>(modes.c_cc[VEOF]);
}

Terminal::~Terminal() {
  for (const int fd : {near_, far_}) {
    if (fd >= 0) ::close(fd);
  }
}

void Terminal::type(const std::string& bytes) const {
  ASSERT_EQ(::write(near_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

void run_as_nobody(ChildSetup& setup, const TempDir& programs, const std::string& tree) {
  // (Any failure here throws, and fails the test.)
  constexpr auto kOpen = fs::perms(0755);
  fs::permissions(tree, kOpen);
  fs::permissions(programs.path(), kOpen);
  for (const char* program : {KAV_CHOOSE_PATH, KAV_PICKER_PATH}) {
    // The copies keep the file names of the built programs, which must therefore be kav_choose and
    // kav_picker, as the lines below expect.
    const std::string copy = programs / fs::path(program).filename().string();
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, kOpen);
  }
  // Just the program is replaced; the arguments after it stay, so the command must already be
  // filled in.
  setup.command[0] = programs / "kav_choose";
  setup.environment.push_back("KAV_PICKER=" + programs / "kav_picker");
  setup.as_nobody = true;
}

AtThePrompt::AtThePrompt(const std::string& tmpdir, PromptSetup how) {
  how.make_tree(tree_.path());
  ChildSetup setup = choose_setup(tree_, tmp_, how.args);
  // The tests look for leftovers in `tmpdir`, so this entry has to prevail over the TMPDIR that
  // choose_setup() put before it.
  setup.environment.push_back("TMPDIR=" + tmpdir);
  setup.own_group = how.own_group;
  if (how.at_terminal) {
    terminal_ = std::make_unique<Terminal>();
    setup.stdin_fd = terminal_->far_end();
  }
  // Comes after the tree is made and the setup filled, since it changes the modes of the one and
  // the command of the other.
  if (how.as_nobody) run_as_nobody(setup, programs_, tree_.path());
  child_ = start_child(setup);
  shown_ = read_until(child_.fd3, "*", 10);
}

AtThePrompt::~AtThePrompt() {
  // After end() the process has been waited for and its id may belong to another, so it must not
  // be killed here.
  if (!ended_) {
    ::kill(child_.pid, SIGKILL);
    // Waiting here lets the child be gone before the members' destructors remove the directories
    // it works in.
    wait_child(child_.pid, 5);
  }
  // end() leaves these open so that a test can still read the output afterwards; a test must not
  // close them itself.
  for (const int fd : {child_.to_child, child_.out, child_.err, child_.fd3}) ::close(fd);
}

void AtThePrompt::reply(const std::string& bytes) const {
  if (terminal_) {
    terminal_->type(bytes);
  } else {
    ASSERT_EQ(::write(child_.to_child, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
}

ChildRun AtThePrompt::end() {
  ended_ = true;
  return wait_child(child_.pid, 10);
}

std::string mixedcase_page() { return "\n" + page({"MixedCase", "deep/er/MIXEDcase"}) + "*"; }

// Reads and drops whatever is still in the pipe, since the end shows up after the last byte. Each
// poll lasts at most 50 ms, so the deadline is looked at again even when nothing comes. A hang-up
// wakes poll without being asked for, and the read then returns 0.
bool closed_within(int fd, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 50) <= 0) continue;
    char bytes[4096];
    if (::read(fd, bytes, sizeof bytes) <= 0) return true;
  }
  return false;
}

namespace {

// Where Wine keeps %TEMP% for this user.
std::string wine_temp() {
  const char* prefix = std::getenv("WINEPREFIX");
  const passwd* user = ::getpwuid(::getuid());
  return std::string(prefix != nullptr ? prefix : "") + "/drive_c/users/" +
         (user != nullptr ? user->pw_name : "") + "/Temp";
}

// kav's private folders in `temp`; other tests of the same Wine may be
// running at the same time, so a run is judged by the folders it adds.
std::vector<std::string> kav_folders_in(const std::string& temp) {
  std::vector<std::string> folders;
  std::error_code ignored;
  // With the error code given, a folder that cannot be opened yields an empty list instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(temp, ignored)) {
    if (entry.path().filename().string().rfind(".kav.", 0) == 0) folders.push_back(entry.path().filename());
  }
  // set_difference in added() needs both lists sorted.
  std::sort(folders.begin(), folders.end());
  return folders;
}

std::vector<std::string> added(const std::vector<std::string>& before,
                               const std::vector<std::string>& after) {
  std::vector<std::string> more;
  // From {.kav.a, .kav.b} before and {.kav.b, .kav.c} after, this gives {.kav.c}; folders that
  // went away meanwhile are not reported.
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(more));
  return more;
}

}  // namespace

const char* windows_program(const char* variable) {
  const char* path = std::getenv(variable);
  return path != nullptr && *path != '\0' ? path : nullptr;
}

bool have_windows_build() {
  return windows_program("KAV_WINDOWS_CHOOSE") != nullptr && windows_program("KAV_WINDOWS_PICKER") != nullptr;
}

std::string on_windows(const std::string& text, bool paths) {
  std::string written;
  for (const char c : text) {
    if (c == '\n') {
      written += "\r\n";
    } else {
      // With `paths`, "a/b\n" becomes "a\b\r\n"; without it the slash stays.
      written += paths && c == '/' ? '\\' : c;
    }
  }
  return written;
}

ChildRun run_under_wine(const std::string& tree, const std::vector<std::string>& args,
                        const std::string& replies, const std::vector<std::string>& environment) {
  ChildSetup setup;
  // Call this where have_windows_build() holds, as a null path cannot become a string. setarch -R
  // turns off address space randomization for the run.
  setup.command = {"setarch", "-R", "wine", windows_program("KAV_WINDOWS_CHOOSE")};
  setup.command.insert(setup.command.end(), args.begin(), args.end());
  setup.dir = tree;
  setup.input = replies;
  // The picker is found beside kav_choose.exe, as the zip has them.
  setup.environment = {"KAV_PICKER"};
  setup.environment.insert(setup.environment.end(), environment.begin(), environment.end());
  const std::vector<std::string> before = kav_folders_in(wine_temp());
  ChildRun run = run_picker(setup);
  EXPECT_EQ(added(before, kav_folders_in(wine_temp())), std::vector<std::string>{})
      << "the private folder is removed";
  return run;
}

ChildRun run_row_under_wine(const std::string& tree, const std::vector<std::string>& args,
                            const std::string& replies, const std::string& out,
                            const std::vector<std::string>& environment) {
  constexpr int kTries = 4;
  const bool completes = std::find(args.begin(), args.end(), "--complete") != args.end();
  ChildRun run = run_under_wine(tree, args, replies, environment);
  // The first run counts as one try, so at most three more follow; the last answer is returned as
  // it is, for the caller to judge.
  for (int tried = 1; completes && tried < kTries && !run.timed_out; ++tried) {
    // With "a\r\nb\r\n" expected, "a\r\n" or nothing at all is run again, while "a\r\nb" stops in
    // mid-line and is returned, as is output that differs.
    const bool cut_short = run.status == 0 && run.err.empty() && run.out.size() < out.size() &&
                           out.compare(0, run.out.size(), run.out) == 0 &&
                           (run.out.empty() || run.out.back() == '\n');
    if (!cut_short) break;
    run = run_under_wine(tree, args, replies, environment);
  }
  return run;
}

}  // namespace kavtest
