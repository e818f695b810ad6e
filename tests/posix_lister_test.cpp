// The POSIX tree on a real disk: what the kernel is asked, and what it
// answers for links, growing tables and directories that change.

#include "posix_lister.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "child_process.h"

namespace kav {
namespace {

using kavtest::TempDir;

#ifdef __linux__
// The size of this process's descriptor table, as the kernel says.
long descriptor_table_size() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("FDSize:", 0) == 0) return std::stol(line.substr(7));
  }
  return -1;
}

TEST(PosixTree, GrowsTheDescriptorTableOnceForItsWholeBudget) {
  // Far beyond what a test process has open, yet within its limit.
  constexpr std::size_t kBudget = 3000;
  const long before = descriptor_table_size();
  ASSERT_GT(before, 0);
  ASSERT_LT(before, static_cast<long>(kBudget)) << "the table is already as large";
  const PosixTree tree(kBudget);
  EXPECT_GE(descriptor_table_size(), static_cast<long>(kBudget + kReservedDescriptors));
}
#endif

// A directory swapped for a link to another since it was listed is not
// entered: it is gone, whichever way it is opened.
TEST(PosixDirectories, ALinkStandingWhereADirectoryWasIsGone) {
  TempDir top;
  ASSERT_EQ(::mkdir((top / "real").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((top / "real/inner").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((top / "a").c_str(), 0755), 0);
  ASSERT_EQ(::symlink((top / "real").c_str(), (top / "was_dir").c_str()), 0);
  ASSERT_EQ(::symlink((top / "real").c_str(), (top / "a/was_dir").c_str()), 0);
  const int base = ::open(top.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(base, 0);
  PosixDirectories directories;
  const DirectoryAccess::Handle from = base;
  for (const char* relative : {"was_dir", "a/was_dir", "was_dir/inner"}) {
    DirectoryAccess::Handle opened = -1;
    EXPECT_EQ(directories.open(&from, relative, &opened), DirectoryAccess::Opened::gone) << relative;
    if (opened >= 0) ::close(static_cast<int>(opened));
  }
  DirectoryAccess::Handle opened = -1;
  EXPECT_EQ(directories.open(&from, "real/inner", &opened), DirectoryAccess::Opened::yes);
  if (opened >= 0) ::close(static_cast<int>(opened));
  ::close(base);
}

}  // namespace
}  // namespace kav
