// The POSIX tree on a real disk: what the kernel is asked, and what it
// answers for links, growing tables and directories that change.

#include "posix_lister.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "child_process.h"
#include "choose_support.h"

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

// A subdirectory's identity is the directory's own, asked of it relative to
// its parent: at a mount point the mounted root's, never the covered one's
// that the listing's d_ino gives; a link is gone unless links are followed,
// and then leads to its target's.
TEST(PosixDirectories, IdentifiesASubdirectoryAsItselfAtAMountPointToo) {
  TempDir top;
  for (const char* name : {"plain", "mnt", "file_dir"}) ASSERT_EQ(::mkdir((top / name).c_str(), 0755), 0);
  ASSERT_EQ(::symlink((top / "plain").c_str(), (top / "link").c_str()), 0);
  std::ofstream(top / "file").put('x');
  const kavtest::Mounted mounted(top / "mnt", "size=64k");
  const auto stat_of = [&top](const char* name, DirectoryId* id) {
    struct stat info {};
    ASSERT_EQ(::stat((top / name).c_str(), &info), 0) << name;
    *id = DirectoryId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), true};
  };
  DirectoryId plain;
  DirectoryId mount_root;
  stat_of("plain", &plain);
  stat_of("mnt", &mount_root);
  struct Row {
    const char* name;
    bool follow;
    Identified found;
    DirectoryId id;
  };
  const Row rows[] = {
      {"plain", false, Identified::known, plain}, {"mnt", false, Identified::known, mount_root},
      {"link", false, Identified::gone, {}},      {"link", true, Identified::known, plain},
      {"file", false, Identified::gone, {}},      {"missing", false, Identified::gone, {}},
  };
  const int base = ::open(top.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(base, 0);
  for (const Row& row : rows) {
    PosixDirectories directories(row.follow);
    DirectoryId id;
    EXPECT_EQ(directories.identify(base, row.name, &id), row.found) << row.name;
    if (row.found == Identified::known) {
      EXPECT_EQ(id, row.id) << row.name;
    }
  }
  // What readdir says of the mount point is the directory beneath it.
  if (mounted.ok()) {
    DIR* listing = ::opendir(top.path().c_str());
    ASSERT_NE(listing, nullptr);
    while (const dirent* entry = ::readdir(listing)) {
      if (std::string(entry->d_name) == "mnt") {
        EXPECT_NE(entry->d_ino, mount_root.inode);
      }
    }
    ::closedir(listing);
  }
  ::close(base);
}

}  // namespace
}  // namespace kav
