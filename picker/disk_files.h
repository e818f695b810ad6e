#ifndef KAV_PICKER_DISK_FILES_H_
#define KAV_PICKER_DISK_FILES_H_

#include <fstream>

#include "run_files.h"

namespace kav {

/// The run's two files, opened by their fixed names in the current
/// directory. On POSIX both are binary, so every byte passes untouched; on
/// Windows the list file is read in text mode, so a CR LF line end counts as
/// a line feed there. The selection file holds no line end, so its mode
/// changes nothing.
class DiskFiles : public RunFiles {
 public:
  std::istream* open_list() override;
  std::ostream* open_selection() override;
  void close_list() override;
  bool close_selection() override;

 private:
  std::ifstream list_;
  std::ofstream selection_;
};

/// Creates `name` as an empty file unless it exists, with the permission
/// bits 0664 as limited by the umask where the platform has them (the C++
/// streams would create it with 0666). Returns false when it cannot.
bool create_file_0664(const char* name);

}  // namespace kav

#endif  // KAV_PICKER_DISK_FILES_H_
