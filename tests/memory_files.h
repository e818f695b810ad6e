#ifndef KAV_TESTS_MEMORY_FILES_H_
#define KAV_TESTS_MEMORY_FILES_H_

#include <sstream>
#include <string>

#include "run_files.h"

namespace kavtest {

/// The run's two files in memory. The switches stand for a list file or a
/// selection file that cannot be opened, and for a close that loses data.
class MemoryFiles : public kav::RunFiles {
 public:
  explicit MemoryFiles(std::string list) : list_(std::move(list)) {}

  std::istream* open_list() override {
    ++opens_;
    return list_opens ? &list_ : nullptr;
  }
  std::ostream* open_selection() override {
    opened_selection_at_ = ++opens_;
    return selection_opens ? &selection_ : nullptr;
  }
  void close_list() override { list_closed = true; }
  bool close_selection() override { return !close_fails; }

  std::string selection() const { return selection_.str(); }
  /// Which open, counted from 1, was that of the selection file.
  int opened_selection_at() const { return opened_selection_at_; }

  bool list_opens = true;
  bool selection_opens = true;
  bool close_fails = false;
  bool list_closed = false;

 private:
  std::istringstream list_;
  std::ostringstream selection_;
  int opens_ = 0;
  int opened_selection_at_ = 0;
};

}  // namespace kavtest

#endif  // KAV_TESTS_MEMORY_FILES_H_
