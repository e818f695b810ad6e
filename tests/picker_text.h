#ifndef KAV_TESTS_PICKER_TEXT_H_
#define KAV_TESTS_PICKER_TEXT_H_

// The picker's console texts, written out once for the tests that expect
// them byte for byte.

#include <string>
#include <vector>

namespace kavtest {

inline const std::string kHelp =
    "Valid input:\n\t#0-9 to select a directory\n\tENTER for next page\n\tq to quit\n";
inline const std::string kMissingList = "Could not open kav_dirs_found.txt\nkav.cmd may be corrupted\n";
inline const std::string kNotWritten = "Could not write kav_dir_selected.txt\n";

/// The lines that show `entries` as one page, numbered from 0.
inline std::string page(const std::vector<std::string>& entries) {
  std::string shown;
  for (std::size_t slot = 0; slot < entries.size(); ++slot) {
    shown += '\t';
    shown += static_cast<char>('0' + slot);
    shown += ": " + entries[slot] + '\n';
  }
  return shown;
}

/// Entries named `prefix` followed by their two-digit number, first to last.
inline std::vector<std::string> numbered(const std::string& prefix, int first, int last) {
  std::vector<std::string> entries;
  for (int number = first; number <= last; ++number) {
    entries.push_back(prefix + static_cast<char>('0' + number / 10) + static_cast<char>('0' + number % 10));
  }
  return entries;
}

/// The list file that holds `entries`, each ended by a line feed.
inline std::string list_of(const std::vector<std::string>& entries) {
  std::string list;
  for (const std::string& entry : entries) list += entry + '\n';
  return list;
}

}  // namespace kavtest

#endif  // KAV_TESTS_PICKER_TEXT_H_
