// kav_picker: shows the candidate directories of kav_dirs_found.txt ten at a
// time, reads the user's replies, and hands the picked one to the companion
// script through kav_dir_selected.txt. Arguments and environment are ignored.

#include <iostream>

#include "list_file.h"
#include "process_guard.h"
#include "run.h"
#include "selection_file.h"

int main() {
  kav::keep_faults_harmless();
  // The console streams need not keep step with C stdio; unsynced, each
  // flushed line is one write and each reply is read through a buffer.
  std::ios::sync_with_stdio(false);
  kav::DiskListFile list;
  kav::DiskSelectionFile selection;
  return kav::run(std::cin, std::cout, std::cerr, list, selection);
}
