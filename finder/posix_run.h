#ifndef KAV_FINDER_POSIX_RUN_H_
#define KAV_FINDER_POSIX_RUN_H_

// The seams of a run (run_choose.h) on POSIX, and the probe that finds the
// picker (find_program.h). main_posix.cpp makes one of each.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "find_program.h"
#include "posix_lister.h"
#include "posix_paths.h"
#include "run_choose.h"

namespace kav {

/// Puts /dev/null on each of the descriptors 0, 1 and 2 that is closed,
/// then settles the dialogue's descriptor, and then puts /dev/null on 3 too
/// when it is closed: nothing that the run opens later lands on one of
/// them, where it would be taken for the console or the dialogue. Call
/// first thing in main.
void fill_closed_descriptors();

/// The descriptor of the dialogue: 3 when it was open at the start (the
/// shell functions point it at the terminal), else standard error. Settled
/// the first time it is asked for, by fill_closed_descriptors() at the
/// latest.
int dialogue_descriptor();

/// Where the private directory goes: $TMPDIR when set, else /tmp.
std::string temporary_directory();

/// Standard output and standard error as they are, the dialogue's terminal
/// for the progress line, and candidates written as the locale and the
/// shell's current directory allow (posix_paths.h).
class PosixConsole final : public Console {
 public:
  PosixConsole();
  ~PosixConsole() override;
  PosixConsole(const PosixConsole&) = delete;
  PosixConsole& operator=(const PosixConsole&) = delete;

  std::string_view line_end() const override { return "\n"; }
  bool utf8() const override { return locale_is_utf8(); }
  bool write_out(std::string_view bytes) override;
  void write_err(std::string_view utf8) override;
  bool out_is_terminal() override;
  /// Only a terminal that can go back to the start of a line: none under
  /// TERM=dumb (or with no TERM at all).
  ProgressSink* progress_terminal(int* columns) override;
  PathWriter* path_writer() override;

 private:
  class DescriptorSink;
  std::unique_ptr<DescriptorSink> terminal_;
  std::unique_ptr<PosixPathWriter> writer_;
};

/// The tree below the current directory, read by as many listers as the
/// CPUs and the descriptor limit allow, and the directory entered checked
/// name by name (posix_paths.h).
class PosixChooseTree final : public Tree {
 public:
  char separator() const override { return '/'; }
  int readers() override;
  std::unique_ptr<Lister> make_lister() override;
  void forget_listers() override {
    for (std::unique_ptr<PosixTree>& tree : trees_) tree.reset();
  }
  bool follow_links(bool follow) override {
    follow_ = follow;
    return true;
  }
  /// The workers are made with every signal held, so that only the walk's
  /// thread ever runs a handler.
  std::unique_ptr<ReadAhead> make_read_ahead(int workers, bool walk_reads, std::size_t narrow) override;
  bool destination(std::string_view chosen, const std::vector<DirectoryId>& listed, bool absolute_allowed,
                   Destination* to, std::string* error) override;
  PathLeads path_destination(std::string_view word, bool absolute_allowed, Destination* to,
                             std::string* error) override;
  std::vector<std::string> path_names(std::string_view word, std::size_t most) override;
  Here is_here(std::string_view identity) override;

 private:
  // The descriptor limit, raised the first time it is asked for.
  std::size_t descriptor_limit();

  std::size_t limit_ = 0;
  bool follow_ = false;
  std::unique_ptr<PosixTree> trees_[2];  // passing links over, and following them
};

/// The process's environment. An interruption ends the process by its
/// signal (posix_signals.h), so a run never sees one.
class PosixEnvironment final : public Environment {
 public:
  /// `data`: where an install's data folder would lie from kav_choose's.
  explicit PosixEnvironment(std::string data) : data_(std::move(data)) {}

  std::string variable(std::string_view name) override;
  std::string installed_data() override;

 private:
  std::string data_;
};

/// The picker looked for as POSIX has it. `argv0`: the name kav_choose was
/// started by, for where the kernel cannot say where it lies.
class PosixProgramProbe final : public ProgramProbe {
 public:
  explicit PosixProgramProbe(const char* argv0) : argv0_(argv0 != nullptr ? argv0 : "") {}

  std::string variable(std::string_view name) const override;
  std::string own_folder() const override;
  std::string absolute(const std::string& path) const override;
  bool runnable(const std::string& path, std::string* why) const override;

 private:
  std::string argv0_;
};

}  // namespace kav

#endif  // KAV_FINDER_POSIX_RUN_H_
