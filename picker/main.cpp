// kav_picker: shows the candidate directories of kav_dirs_found.txt ten at a
// time, reads the user's replies, and hands the picked one to the companion
// script through kav_dir_selected.txt. Arguments and environment are ignored.

#include <iostream>

#include "disk_files.h"
#include "run.h"

int main() {
  // The console streams need not keep step with C stdio; unsynced, each
  // flushed line is one write and each reply is read through a buffer.
  std::ios::sync_with_stdio(false);
  kav::DiskFiles files;
  return kav::run(std::cin, std::cout, std::cerr, files);
}
