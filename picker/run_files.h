#ifndef KAV_PICKER_RUN_FILES_H_
#define KAV_PICKER_RUN_FILES_H_

#include <istream>
#include <ostream>

namespace kav {

/// The list file `kav_dirs_found.txt` and the selection file
/// `kav_dir_selected.txt` of one run. Abstract so that tests can keep both in
/// memory; DiskFiles is the one that opens them in the current directory.
class RunFiles {
 public:
  virtual ~RunFiles() = default;

  /// Opens the list file for reading; never creates it. Returns null when
  /// it cannot be opened.
  virtual std::istream* open_list() = 0;

  /// Creates the selection file, or empties it when it exists. Returns null
  /// when it cannot be opened.
  virtual std::ostream* open_selection() = 0;

  /// Closes the list file.
  virtual void close_list() = 0;

  /// Closes the selection file. Returns false when what was written to it
  /// did not reach the file.
  virtual bool close_selection() = 0;
};

}  // namespace kav

#endif  // KAV_PICKER_RUN_FILES_H_
