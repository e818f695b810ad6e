#ifndef KAV_FINDER_RUN_CHOOSE_H_
#define KAV_FINDER_RUN_CHOOSE_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lister.h"
#include "path_writer.h"
#include "picker_session.h"
#include "progress.h"
#include "read_ahead.h"

namespace kav {

/// How kav_choose ends: its exit status.
enum class ExitStatus {
  success = 0,        // a path written; or the help, the version, the names to complete
  failure = 1,        // no candidate, the user gave up, or something failed
  usage = 2,          // the command line is wrong
  no_picker = 127,    // several candidates, and no picker to ask with
  interrupted = 130,  // Ctrl-C or Ctrl-Break on Windows (a POSIX signal ends with 128 plus its number)
};

/// The chosen directory, as the caller is to enter it.
struct Destination {
  std::string path;      // relative to the current directory, or absolute
  std::string identity;  // what --is-here compares the directory entered with; empty where none
};

/// Whether the current directory is the one an identity names.
enum class Here { here, elsewhere, unknown };

// A run sees the operating system through four seams, each small enough to
// fake in a test: the Console it writes to, the Tree below the current
// directory, the PickerSession that asks the user (picker_session.h) and
// the Environment of the process. posix_run.h and windows_run.h give the
// real ones; run_choose_test.cpp fakes each in a few lines.

/// The console: standard output, standard error, the dialogue's terminal,
/// and how text is written for them.
class Console {
 public:
  virtual ~Console() = default;

  /// What ends a line of text: "\n" or "\r\n".
  virtual std::string_view line_end() const = 0;

  /// Writes `bytes` on standard output, as they are. Returns false unless
  /// all of them were written.
  virtual bool write_out(std::string_view bytes) = 0;

  /// Writes the text `utf8` on standard error, in the console's encoding as
  /// far as it can hold it.
  virtual void write_err(std::string_view utf8) = 0;

  /// Writes the chosen path for the caller: on standard output, unless
  /// the caller takes it another way. Returns false unless all of it was
  /// written.
  virtual bool write_path(std::string_view path) { return write_out(path); }

  /// Whether standard output is a terminal (kav_choose run by hand, not by
  /// a companion): the path written there then ends its line.
  virtual bool out_is_terminal() { return false; }

  /// The terminal that the dialogue goes to, for the line that says a long
  /// search is at work, with its width in `*columns`; null when the
  /// dialogue goes to no terminal that can show it (a pipe, a file,
  /// TERM=dumb), which is also what this returns unless overridden.
  virtual ProgressSink* progress_terminal(int* columns) {
    (void)columns;
    return nullptr;
  }

  /// How candidates are written for the picker and the caller; null when
  /// they stay as they are.
  virtual PathWriter* path_writer() { return nullptr; }

  /// Whether names and words are UTF-8 here (on POSIX, when the locale's
  /// encoding is), which decides what counts as a C1 control in them.
  virtual bool utf8() const { return true; }

  /// The console's code page, named in the message on paths it cannot hold.
  virtual unsigned code_page() const { return 0; }

  /// `name` as the console shows it, into `out`. Returns false when it
  /// cannot be shown exactly: completion then does not offer it. By
  /// default the name stays as it is.
  virtual bool console_name(std::string_view name, std::string& out);
};

/// The tree below the current directory, and the directory entered at the
/// end.
class Tree {
 public:
  virtual ~Tree() = default;

  /// The separator between the names of a path.
  virtual char separator() const = 0;

  /// A lister of the tree below the current directory; all those of a run
  /// may share what they hold open.
  virtual std::unique_ptr<Lister> make_lister() = 0;

  /// Makes the listers made from now on share nothing with those before:
  /// for a walk that numbers its directories its own way. Call with none
  /// of the earlier listers in use. Does nothing unless overridden.
  virtual void forget_listers() {}

  /// Whether the listers made from now on follow symbolic links to
  /// directories (-L, see WalkLimits::follow): they do when `follow` and
  /// the platform can, and this returns true; else they pass links over,
  /// and this returns !follow. Unless overridden, links are never followed.
  virtual bool follow_links(bool follow) { return !follow; }

  /// How many listers help to read the tree at once, the walk's own among
  /// them: as many as this machine's CPUs and the process's limits allow.
  virtual int readers() { return 1; }

  /// Readers for the walk on `workers` threads, each with a lister of
  /// make_lister()'s (see ReadAhead for `walk_reads` and `narrow`).
  virtual std::unique_ptr<ReadAhead> make_read_ahead(int workers, bool walk_reads, std::size_t narrow);

  /// Makes sure that `chosen`, a candidate's path relative to the current
  /// directory, still leads to a directory by the names that were listed
  /// and through no symbolic link (unless listers follow them:
  /// follow_links()), and to the very directory that was listed there: one
  /// of the identities `listed` (the walk's, Outcome::identities; when empty,
  /// there is none to compare with). Says how the caller is to enter it:
  /// with `absolute_allowed`, by an absolute path where the shell's own
  /// idea of the current directory no longer names it; its identity, for
  /// is_here(), is then that of the directory listed. Returns false, with
  /// `*error` saying why, when it no longer leads there. By default the
  /// path stays as it is and has no identity.
  virtual bool destination(std::string_view chosen, const std::vector<DirectoryId>& listed,
                           bool absolute_allowed, Destination* to, std::string* error);

  /// What a lone word that reads as a path (path_word.h) leads to.
  enum class PathLeads {
    directory,  // a directory, to be entered
    nowhere,    // no directory: the word is searched for instead
    refused,    // a directory that cannot be entered
  };

  /// Where `word`, a lone word that reads as a path, leads as the caller's
  /// cd would take it (a leading "~" the user's home): with `directory`,
  /// `*to` says how the caller is to enter it, as destination() does, its
  /// path already in the form the caller takes (no PathWriter's); with
  /// `refused`, `*error` says why it cannot be entered. `nowhere` unless
  /// overridden.
  virtual PathLeads path_destination(std::string_view word, bool absolute_allowed, Destination* to,
                                     std::string* error);

  /// What completing `word`, a lone word that reads as a path, offers, as
  /// a shell's cd completion would: the directories in the one the word
  /// names up to its last slash whose names begin with the rest (hidden
  /// ones only when the rest begins with a dot), each as the word's part up
  /// to that slash, the name and a slash, in byte order, at most `most`;
  /// for ".", ".." and "~", the word and a slash. None unless overridden.
  virtual std::vector<std::string> path_names(std::string_view word, std::size_t most) {
    (void)word;
    (void)most;
    return {};
  }

  /// Whether the current directory is the one `identity` (from
  /// destination()) names; unknown unless overridden.
  virtual Here is_here(std::string_view identity) {
    (void)identity;
    return Here::unknown;
  }
};

/// What the process is given besides: its environment variables, the
/// user's interruption, and the time.
class Environment {
 public:
  virtual ~Environment() = default;

  /// The value of the environment variable `name`, in UTF-8; empty when
  /// it is not set.
  virtual std::string variable(std::string_view name) = 0;

  /// Whether the user interrupted the search (where an interruption does
  /// not end the process at once).
  virtual bool interrupted() { return false; }

  /// The data folder of the install that kav_choose runs from (the
  /// prefix's share, whose kav/ holds the shell files); empty where it runs
  /// from no install (a build tree, a zip).
  virtual std::string installed_data() { return {}; }

  /// What times the progress line.
  virtual Clock& clock() { return steady_clock_; }

 private:
  SteadyClock steady_clock_;
};

/// The seams of one run.
struct ChooseSeams {
  Console& console;
  Tree& tree;
  PickerSession& session;
  Environment& environment;
};

/// One run of kav_choose on its `arguments` (the program's name not among
/// them): the help, the version, the names that complete a word, or the
/// search and its end, told through `seams`. Every outcome is a status;
/// nothing is thrown.
ExitStatus run_choose(const std::vector<std::string>& arguments, const ChooseSeams& seams);

}  // namespace kav

#endif  // KAV_FINDER_RUN_CHOOSE_H_
