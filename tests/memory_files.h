#ifndef KAV_TESTS_MEMORY_FILES_H_
#define KAV_TESTS_MEMORY_FILES_H_

#include <cstddef>
#include <sstream>
#include <string>

#include "list_file.h"
#include "selection_file.h"

namespace kavtest {

/// The list file in memory; `opens` false stands for one that cannot be
/// opened. `*order`, shared with the selection file, counts the opens.
class MemoryListFile : public kav::ListFile {
 public:
  MemoryListFile(std::string bytes, int* order) : bytes_(std::move(bytes)), order_(order) {}

  std::istream* open() override {
    opened_at = ++*order_;
    return opens ? &bytes_ : nullptr;
  }
  void close() override { closed = true; }

  bool opens = true;
  bool closed = false;
  int opened_at = 0;

 private:
  std::istringstream bytes_;
  int* order_;
};

/// The selection file in memory. The switches stand for a file that cannot
/// be opened, a disk that takes only `room` bytes, and a close that loses
/// what was written.
class MemorySelectionFile : public kav::SelectionFile {
 public:
  explicit MemorySelectionFile(int* order) : order_(order) {}

  void open() override {
    opened_at = ++*order_;
    open_ = opens;
    if (open_) bytes.clear();
  }

  std::string bytes;
  bool opens = true;
  std::size_t room = std::string::npos;
  bool close_fails = false;
  bool closed = false;
  int opened_at = 0;

 protected:
  bool append(const char* more, std::size_t count) override {
    if (!open_) return false;
    const std::size_t fits = room - bytes.size() < count ? room - bytes.size() : count;
    bytes.append(more, fits);
    return fits == count;
  }
  bool close() override {
    open_ = false;
    closed = true;
    return !close_fails;
  }
  void empty() override {
    if (opens) bytes.clear();
  }

 private:
  int* order_;
  bool open_ = false;
};

/// The run's two files in memory, opened in the order they are counted in.
struct MemoryFiles {
  explicit MemoryFiles(std::string list_bytes) : list(std::move(list_bytes), &order), selection(&order) {}
  int order = 0;
  MemoryListFile list;
  MemorySelectionFile selection;
};

}  // namespace kavtest

#endif  // KAV_TESTS_MEMORY_FILES_H_
