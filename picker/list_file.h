#ifndef KAV_PICKER_LIST_FILE_H_
#define KAV_PICKER_LIST_FILE_H_

#include <chrono>
#include <fstream>
#include <istream>
#include <streambuf>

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

/// How long the picker waits, on POSIX, for a companion to open a list
/// file that is a named pipe for writing.
inline constexpr std::chrono::seconds kListWriterWait{5};

/// The list file on disk. On POSIX it is read in binary, so every byte
/// passes untouched; on Windows in text mode, so a CR LF line end counts as
/// a line feed there. On POSIX a named pipe is read as the companion fills
/// it, once a companion has opened it for writing: one that nobody opens
/// within kListWriterWait counts as a list file that cannot be opened, so
/// that the picker never waits on it for ever.
class DiskListFile final : public ListFile {
 public:
  DiskListFile() = default;
  ~DiskListFile() override;
  DiskListFile(const DiskListFile&) = delete;
  DiskListFile& operator=(const DiskListFile&) = delete;

  std::istream* open() override;
  void close() override;

 private:
#ifdef _WIN32
  std::ifstream list_;
#else
  // Reads the open descriptor through a buffer of its own; a read error
  // counts as the end of the list.
  class Buffer final : public std::streambuf {
   public:
    int fd = -1;

   protected:
    int_type underflow() override;

   private:
    char bytes_[16 * 1024] = {};
  };
  Buffer buffer_;
  std::istream list_{&buffer_};
#endif
};

}  // namespace kav

#endif  // KAV_PICKER_LIST_FILE_H_
