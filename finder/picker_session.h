#ifndef KAV_FINDER_PICKER_SESSION_H_
#define KAV_FINDER_PICKER_SESSION_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "picker_handoff.h"

namespace kav {

/// The list goes to the picker in pieces of about this size (what a pipe
/// takes at once), so that it costs few writes.
inline constexpr std::size_t kListPiece = std::size_t{64} * 1024;

/// One run of the picker on the candidates, as the platform holds it: the
/// private directory, the list file and the picker's process. Abstract so
/// that tests can see what is handed on, and when, without a disk or a
/// process; PosixSession and WindowsSession are the real ones.
class PickerSession {
 public:
  virtual ~PickerSession() = default;

  /// Called once a whole first page of candidates is known, or the walk has
  /// ended with two or more: makes what the list needs (and,
  /// where the list can stream, starts the picker on it). Returns false,
  /// with `*error` saying why, when it cannot.
  virtual bool begin(std::string* error) = 0;

  /// Adds `bytes` to the list file. Returns false when the list is no
  /// longer wanted (the picker has ended) or cannot be written; `*error`
  /// then says why, or stays empty when the picker simply ended.
  virtual bool write(std::string_view bytes, std::string* error) = 0;

  /// Asked between directories: false once the picker has ended, so that
  /// the walk stops at once.
  virtual bool keep_walking() { return true; }

  /// What the picker came to.
  using End = PickerEnd;

  /// The list is complete, or the walk was stopped: ends the list, runs the
  /// picker if it is not running yet, and waits for its end. `*picked`
  /// holds the chosen path after End::picked, `*error` says why after
  /// End::failed.
  virtual End finish(std::string* picked, std::string* error) = 0;

  /// Whether begin() failed because there was no picker to run.
  virtual bool picker_missing() const { return false; }
};

}  // namespace kav

#endif  // KAV_FINDER_PICKER_SESSION_H_
