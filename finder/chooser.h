#ifndef KAV_FINDER_CHOOSER_H_
#define KAV_FINDER_CHOOSER_H_

#include <string>
#include <string_view>

#include "lister.h"
#include "matcher.h"

namespace kav {

/// One run of the picker on the candidates, as the platform holds it: the
/// private directory, the list file and the picker's process. Abstract so
/// that tests can see what is handed on, and when, without a disk or a
/// process; PosixSession and WindowsSession are the real ones.
class PickerSession {
 public:
  virtual ~PickerSession() = default;

  /// Called once two candidates are known: makes what the list needs (and,
  /// where the list can stream, starts the picker on it). Returns false,
  /// with `*error` saying why, when it cannot.
  virtual bool begin(std::string* error) = 0;

  /// Adds `bytes` to the list file. Returns false when the list is no
  /// longer wanted (the picker has ended) or cannot be written; `*error`
  /// then says why, or stays empty when the picker simply ended.
  virtual bool write(std::string_view bytes, std::string* error) = 0;

  /// Asked between directories: false once the picker has ended, so that
  /// the walk stops at once.
  virtual bool wanted() { return true; }

  /// What the picker came to.
  enum class End {
    picked,   // `*picked` holds the chosen path
    nothing,  // the user gave up, or the list ran out
    failed,   // `*error` says why
  };

  /// The list is complete, or the walk was stopped: ends the list, runs the
  /// picker if it is not running yet, and waits for its end.
  virtual End finish(std::string* picked, std::string* error) = 0;
};

/// How a candidate's path is written for the picker and for the caller:
/// on POSIX as it is, on Windows in the console's code page. Abstract so
/// that each platform says.
class PathWriter {
 public:
  /// How many reasons there are for leaving a path out, 0 (none) included.
  static constexpr int kReasons = 4;

  virtual ~PathWriter() = default;

  /// Writes `path` into `out`. Returns 0 when it can be written exactly,
  /// else the reason why not (1 to kReasons - 1): the candidate is then left
  /// out and counted under that reason.
  virtual int write(std::string_view path, std::string& out) = 0;
};

/// How a search ended.
struct Outcome {
  enum Kind {
    none,     // no candidate
    one,      // exactly one, in `path`: no picker was needed
    picked,   // the user picked `path`
    nothing,  // the user gave up, or the list ran out
    failed,   // `error` says why
  };
  Kind kind = none;
  std::string path;
  std::string error;
  long left_out = 0;                           // candidates whose paths hold a control character
  long unwritable[PathWriter::kReasons] = {};  // left out by the path writer, by reason
};

/// Walks the tree of `lister` for the candidates of `matcher` and settles
/// on one: none or one without the picker; with two or more, the picker
/// is started as soon as the second is known and each further candidate is
/// handed on as it is found. Paths are written by `writer` when there is
/// one, and stay as they are otherwise.
Outcome choose(Lister& lister, const Matcher& matcher, PickerSession& session, char separator,
               PathWriter* writer = nullptr);

}  // namespace kav

#endif  // KAV_FINDER_CHOOSER_H_
