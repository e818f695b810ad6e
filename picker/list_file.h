#ifndef KAV_PICKER_LIST_FILE_H_
#define KAV_PICKER_LIST_FILE_H_

#include <fstream>
#include <istream>

#include "picker_handoff.h"

namespace kav {

/// The list file, which the companion fills with one candidate per line.
/// Abstract so that tests can keep it in memory; DiskListFile is the one in
/// the current directory.
class ListFile {
 public:
  virtual ~ListFile() = default;

  /// Opens the list file for reading; never creates it. Returns null when
  /// it cannot be opened.
  virtual std::istream* open() = 0;

  /// Closes the list file.
  virtual void close() = 0;
};

/// The list file on disk. On POSIX it is read in binary, so every byte
/// passes untouched; on Windows in text mode, so a CR LF line end counts as
/// a line feed there.
class DiskListFile final : public ListFile {
 public:
  std::istream* open() override;
  void close() override;

 private:
  std::ifstream list_;
};

}  // namespace kav

#endif  // KAV_PICKER_LIST_FILE_H_
