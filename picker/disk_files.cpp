/*
 * Opens and closes the run's two files as member streams, so the returned pointers stay owned by
 * the object and must not outlive it.
 */
#include "disk_files.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kav {

namespace {

const char kListName[] = "kav_dirs_found.txt";
const char kSelectionName[] = "kav_dir_selected.txt";

#ifdef _WIN32
const std::ios::openmode kListMode = std::ios::in;
#else
const std::ios::openmode kListMode = std::ios::in | std::ios::binary;
#endif

}  // namespace

std::istream* DiskFiles::open_list() {
  list_.open(kListName, kListMode);
  return list_.is_open() ? &list_ : nullptr;
}

std::ostream* DiskFiles::open_selection() {
  // Creating the file first settles its permission bits, because the stream then finds it
  // existing; the result is not needed, as the open below decides.
  create_file_0664(kSelectionName);
  selection_.open(kSelectionName, std::ios::out | std::ios::trunc | std::ios::binary);
  return selection_.is_open() ? &selection_ : nullptr;
}

void DiskFiles::close_list() { list_.close(); }

bool DiskFiles::close_selection() {
  selection_.close();
  // A stream's failure state is sticky, so an earlier failed write is reported here too.
  return !selection_.fail();
}

bool create_file_0664(const char* name) {
#ifdef _WIN32
  (void)name;
  return true;
#else
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0664);
  if (fd < 0) return false;
  ::close(fd);
  return true;
#endif
}

}  // namespace kav
