#ifndef KAV_PICKER_SELECTION_FILE_H_
#define KAV_PICKER_SELECTION_FILE_H_

#include <cstddef>

#include "entry.h"
#include "picker_handoff.h"

namespace kav {

/// The selection file, through which a pick reaches the companion. It is
/// created or emptied when the run starts; after a pick it holds a double
/// quote, the entry's bytes exactly as read (a quote inside is not escaped)
/// and a double quote, with no line end. It is never left half written: a
/// write that fails empties it again, so it holds the whole quoted entry or
/// nothing.
///
/// The steps that touch the file are virtual, so that tests can hold it in
/// memory and make any of them fail; DiskSelectionFile is the real one.
class SelectionFile {
 public:
  virtual ~SelectionFile() = default;

  /// Creates the file, or empties it when it exists. A file that cannot be
  /// opened is not reported here, since only a pick needs it: record() then
  /// fails.
  virtual void open() = 0;

  /// Writes the picked entry between double quotes and closes the file.
  /// Returns true when all of it reached the file. Otherwise the file is
  /// emptied again, as far as it can be, and the result is false.
  bool record(const Entry& picked);

 protected:
  /// Appends `count` bytes to the open file. Returns false unless all of
  /// them were written, also when the file is not open.
  virtual bool append(const char* bytes, std::size_t count) = 0;

  /// Closes the file. Returns false when what was written may not have
  /// reached it.
  virtual bool close() = 0;

  /// Cuts the file that open() opened back to zero bytes and closes it,
  /// after a write or a close that failed.
  virtual void empty() = 0;
};

/// The selection file on disk. On POSIX it is created with the permission
/// bits 0664 as limited by the umask, never opened through a symbolic
/// link, and opened without waiting: a link of that name counts as a file
/// that cannot be opened, and neither the link nor what it points to is
/// touched; so does anything else that is not a regular file (a named pipe,
/// a device), which is closed again unwritten. On Windows it is created
/// without POSIX permission bits.
class DiskSelectionFile final : public SelectionFile {
 public:
  DiskSelectionFile() = default;
  ~DiskSelectionFile() override;
  DiskSelectionFile(const DiskSelectionFile&) = delete;
  DiskSelectionFile& operator=(const DiskSelectionFile&) = delete;

  void open() override;

 protected:
  bool append(const char* bytes, std::size_t count) override;
  bool close() override;
  void empty() override;

 private:
  int fd_ = -1;
  bool opened_ = false;
};

}  // namespace kav

#endif  // KAV_PICKER_SELECTION_FILE_H_
