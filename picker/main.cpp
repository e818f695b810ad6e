// kav_picker: shows the candidate directories of kav_dirs_found.txt ten at a
// time, reads the user's replies, and hands the picked one to the companion
// script through kav_dir_selected.txt. Arguments and environment are ignored.

#include <iostream>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#endif

#include "list_file.h"
#include "run.h"
#include "selection_file.h"

namespace {

// Output that goes nowhere must not end the run: a console that is closed,
// or a pipe whose reader has gone, only makes the writes fail, and a pick
// still reaches the selection file. A limit on the size of files must make
// the selection's write fail like a full disk, not kill the run. A standard
// descriptor that is closed is taken by /dev/null first, so that neither
// file the run opens can land on it and receive the console's text.
void keep_faults_harmless() {
#ifndef _WIN32
  (void)std::signal(SIGPIPE, SIG_IGN);
  (void)std::signal(SIGXFSZ, SIG_IGN);
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1) {
      const int null = ::open("/dev/null", O_RDWR);
      if (null >= 0 && null != fd) {
        ::dup2(null, fd);
        ::close(null);
      }
    }
  }
#endif
}

}  // namespace

int main() {
  keep_faults_harmless();
  // The console streams need not keep step with C stdio; unsynced, each
  // flushed line is one write and each reply is read through a buffer.
  std::ios::sync_with_stdio(false);
  kav::DiskListFile list;
  kav::DiskSelectionFile selection;
  return kav::run(std::cin, std::cout, std::cerr, list, selection);
}
