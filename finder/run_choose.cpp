#include "run_choose.h"

#include <algorithm>
#include <functional>
#include <new>
#include <optional>

#include "command_line.h"
#include "complete.h"
#include "complete_answer.h"
#include "control_text.h"
#include "matcher.h"
#include "messages.h"
#include "path_word.h"
#include "read_ahead.h"
#include "search.h"
#include "shell_text.h"
#include "startup_lines.h"

namespace kav {

namespace {

// `text`, whose lines end in a line feed, with the console's line ends.
std::string as_lines(std::string_view text, std::string_view line_end) {
  std::string lines;
  for (const char c : text) {
    if (c == '\n') {
      lines.append(line_end);
    } else {
      lines.push_back(c);
    }
  }
  return lines;
}

// `names`, each on a line of its own.
std::string one_a_line(const std::vector<std::string>& names) {
  std::string lines;
  for (const std::string& name : names) {
    lines += name;
    lines += '\n';
  }
  return lines;
}

// Whether the output goes to a shell function a line at a time, each
// tagged with what it is for.
bool relayed(Shell shell) { return shell != Shell::sh && shell != Shell::cmd; }

class Run {
 public:
  Run(const ChooseSeams& seams, Shell shell)
      : console_(seams.console),
        tree_(seams.tree),
        session_(seams.session),
        environment_(seams.environment),
        shell_(shell) {}

  // PowerShell's function puts messages on its error stream, for which it
  // has only our standard output: they go there, after a "!".
  void say(const std::string& message) {
    if (shell_ == Shell::pwsh) {
      (void)console_.write_out("!" + message + "\n");
    } else {
      console_.write_err("kav: " + message + std::string(console_.line_end()));
    }
  }

  // Text for the user's standard output: for a shell function, each line
  // after a ">".
  bool print_lines(std::string_view text) {
    if (!relayed(shell_)) return console_.write_out(as_lines(text, console_.line_end()));
    std::string lines;
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = text.find('\n', start);
      lines += ">";
      lines += text.substr(start, end - start);
      lines += "\n";
      start = end == std::string_view::npos ? text.size() : end + 1;
    }
    return console_.write_out(lines);
  }

  // The names completion offers, one a line, within its time; nothing on
  // standard error, which would land in the middle of the user's command
  // line.
  ExitStatus complete(const CommandLine& line) {
    const std::function<bool()> time_is_up = completion_clock();
    std::string answer;
    try {
      std::vector<std::string> names;
      // A path is completed as cd would complete it.
      if (lone_path(line) && line.most > 0) {
        std::string shown;
        for (const std::string& name : tree_.path_names(line.completed, line.most)) {
          if (console_.console_name(name, shown)) names.push_back(shown);
        }
      }
      if (line.most > 0 && names.empty()) {
        const Matcher matcher(line.words);
        // Through links with -L, as the search goes.
        (void)tree_.follow_links(line.limits.follow);
        // Every read on a reader, so that none can hold the answer past its
        // time.
        const Listers tree = listers(false);
        // The names of what the search would offer, and of nothing else.
        ShellTextWriter shell_writer(line.text, tree_.separator(), console_.path_writer());
        std::string shown;
        for (const std::string& name :
             complete_names(*tree.lister, matcher, line.most, tree_.separator(), line.limits, time_is_up,
                            writer_for(line.text, shell_writer), tree.readers.get())) {
          if (!console_.console_name(name, shown)) continue;
          names.push_back(shown);
        }
      }
      if (relayed(line.shell)) {
        answer = completion_answer(line.shell, line.place, line.offered, names);
      } else {
        for (const std::string& name : names) answer += name + std::string(console_.line_end());
      }
    } catch (const std::bad_alloc&) {
      return ExitStatus::failure;
    }
    return console_.write_out(answer) ? ExitStatus::success : ExitStatus::failure;
  }

  // `arguments`: as given, for the command that a message may suggest.
  ExitStatus choose(const CommandLine& line, const std::vector<std::string>& arguments) {
    if (lone_path(line)) {
      Destination to;
      std::string error;
      const bool identity = line.identity || relayed(line.shell);
      switch (tree_.path_destination(line.words[0], identity, &to, &error)) {
        case Tree::PathLeads::directory:
          return enter(to, identity);
        case Tree::PathLeads::refused:
          say(error);
          return ExitStatus::failure;
        case Tree::PathLeads::nowhere:
          break;
      }
    }
    Outcome outcome;
    std::vector<std::string> more;
    try {
      const Matcher matcher(line.words);
      (void)tree_.follow_links(line.limits.follow);
      {
        const Listers tree = listers(true);
        int columns = 0;
        ProgressSink* terminal = console_.progress_terminal(&columns);
        std::optional<Progress> progress;
        if (terminal != nullptr)
          progress.emplace(environment_.clock(), *terminal, searched_for(line.words), columns,
                           console_.utf8());
        ShellTextWriter shell_writer(line.text, tree_.separator(), console_.path_writer());
        outcome =
            search(*tree.lister, matcher, session_, tree_.separator(), writer_for(line.text, shell_writer),
                   line.limits, progress ? &*progress : nullptr, tree.readers.get(), line.first);
      }
      // The search's listers gone, a look at what it passed over.
      if (outcome.kind == Outcome::none && !start_unread(outcome) && !environment_.interrupted()) {
        more = passed_over(line, matcher, outcome, arguments);
      }
    } catch (const std::bad_alloc&) {
      say("out of memory");
      return ExitStatus::failure;
    }
    const ExitStatus status = report(outcome, line, line.identity || relayed(line.shell));
    for (const std::string& message : more) say(message);
    return status;
  }

 private:
  // After a miss: what the hidden directories and the links that the
  // search passed over hold that matches, each said with the command that
  // goes there (passed_over.h). Listers made afresh, for another walk.
  std::vector<std::string> passed_over(const CommandLine& line, const Matcher& matcher,
                                       const Outcome& outcome, const std::vector<std::string>& arguments) {
    std::vector<std::string> said;
    for (const PassedOver what : {PassedOver::hidden, PassedOver::linked}) {
      const bool links = what == PassedOver::linked;
      const bool any = std::any_of(outcome.passed_over.begin(), outcome.passed_over.end(),
                                   [links](const Door& door) { return door.link == links; });
      if (!any) continue;
      WalkLimits limits = line.limits;
      (links ? limits.follow : limits.hidden) = true;
      if (!tree_.follow_links(limits.follow)) continue;
      tree_.forget_listers();
      const std::unique_ptr<Lister> lister = tree_.make_lister();
      const long found = count_below(*lister, matcher, outcome.passed_over, links, tree_.separator(), limits);
      if (found == 0) continue;
      said.push_back(passed_over_message(what, found, command_with(links ? "-L" : "-H", line, arguments)));
    }
    return said;
  }

  // The command the user typed, as `kav OPTION ...`: what it was given,
  // but what only the shell functions give, each argument written as the
  // calling shell reads it back (cmd's way on Windows when no shell is
  // named).
  std::string command_with(std::string_view option, const CommandLine& line,
                           const std::vector<std::string>& arguments) const {
    std::string command = "kav ";
    command.append(option);
    const Shell shell = line.shell == Shell::sh && tree_.separator() == '\\' ? Shell::cmd : line.shell;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
      const std::string& argument = arguments[at];
      // What the shell functions say is theirs, not the user's.
      if (const Option* theirs = find_option(argument);
          theirs != nullptr && theirs->place == OptionPlace::shell) {
        if (theirs->value != OptionValue::none) ++at;
        continue;
      }
      command += ' ';
      command += shell_word(shell, argument);
    }
    return command;
  }

  // Whether the words are one that reads as a path: not after a "--".
  bool lone_path(const CommandLine& line) const {
    return !line.after_dashes && line.words.size() == 1 &&
           is_path_word(line.words[0], tree_.separator() == '\\');
  }

  // How candidates are written for the shell whose text is `text`:
  // `shell_writer` (made for it) when it leaves any out, else the console's
  // own writer.
  PathWriter* writer_for(ShellText text, ShellTextWriter& shell_writer) {
    return text == ShellText::bytes ? console_.path_writer() : &shell_writer;
  }

  // The walk's own lister, and readers on as many threads as help (one at
  // least unless the walk may read itself).
  struct Listers {
    std::unique_ptr<Lister> lister;
    std::unique_ptr<ReadAhead> readers;
  };
  Listers listers(bool walk_reads) {
    Listers made;
    // The walk's own first: the tree is made before any reader's thread.
    made.lister = tree_.make_lister();
    const int workers = walk_reads ? tree_.readers() - 1 : std::max(tree_.readers() - 1, 1);
    if (workers > 0)
      made.readers = tree_.make_read_ahead(workers, walk_reads, walk_reads ? 0 : kCompletionAlone);
    return made;
  }

  // Whether nothing was found because the start could not be read at all
  // (nothing below it listed, nothing else unreadable): that is then all
  // there is to say. A start read in part is a miss that may lie in what
  // was not read, said as such.
  static bool start_unread(const Outcome& outcome) {
    return outcome.start_unreadable && outcome.unreadable == 1 && outcome.listed <= 1;
  }

  // Says what there is to say about the search's end and writes the chosen
  // path, alone, for the caller.
  ExitStatus report(const Outcome& outcome, const CommandLine& line, bool identity) {
    const std::vector<std::string>& words = line.words;
    for (const LeftOut why :
         {LeftOut::not_enterable, LeftOut::outside_code_page, LeftOut::bang, LeftOut::not_utf8,
          LeftOut::pwsh_wildcard, LeftOut::control_character, LeftOut::too_long, LeftOut::not_searchable}) {
      if (outcome.left_out[why] > 0) say(left_out_message(why, outcome.left_out[why], console_.code_page()));
    }
    if (environment_.interrupted()) return ExitStatus::interrupted;
    switch (outcome.kind) {
      case Outcome::none:
        if (start_unread(outcome)) {
          say(unreadable_start_message());
        } else {
          say(no_candidate_message(words, lone_path(line)));
          say_unreadable(outcome);
        }
        return ExitStatus::failure;
      case Outcome::one:
        // Entered at once: the one wanted may have lain where nothing was read.
        say_unreadable(outcome);
        [[fallthrough]];
      case Outcome::picked: {
        Destination to;
        std::string error;
        if (!tree_.destination(outcome.path, outcome.identities, identity, &to, &error)) {
          say(error);
          return ExitStatus::failure;
        }
        return enter(to, identity);
      }
      case Outcome::nothing:
        // The user left without a pick: perhaps for want of what was not read.
        say_unreadable(outcome);
        return ExitStatus::failure;
      case Outcome::failed:
        say(outcome.error);
        return session_.picker_missing() ? ExitStatus::no_picker : ExitStatus::failure;
    }
    return ExitStatus::failure;
  }

  // Writes the path of `to`, alone (after its identity, with
  // `identity`), for the caller to enter.
  ExitStatus enter(const Destination& to, bool identity) {
    // A shell function is told the identity to confirm, and where to go.
    if (relayed(shell_)) {
      if (console_.write_out("=" + to.identity + "\n@" + to.path + "\n")) return ExitStatus::success;
      say("cannot write the chosen directory");
      return ExitStatus::failure;
    }
    const std::string written = identity ? to.identity + "\n" + to.path : to.path;
    if (console_.write_path(console_.out_is_terminal() ? written + std::string(console_.line_end())
                                                       : written)) {
      return ExitStatus::success;
    }
    say("cannot write the chosen directory");
    return ExitStatus::failure;
  }

  // Names the directories that could not be read, if any.
  void say_unreadable(const Outcome& outcome) {
    if (outcome.unreadable == 0) return;
    std::vector<std::string> shown(outcome.unreadable_at.size());
    std::transform(outcome.unreadable_at.begin(), outcome.unreadable_at.end(), shown.begin(),
                   [this](const std::string& path) { return controls_shown(path, console_.utf8()); });
    say(unreadable_message(shown, outcome.unreadable));
  }

  Console& console_;
  Tree& tree_;
  PickerSession& session_;
  Environment& environment_;
  const Shell shell_;
};

}  // namespace

std::unique_ptr<ReadAhead> Tree::make_read_ahead(int workers, bool walk_reads, std::size_t narrow) {
  return std::make_unique<ReadAhead>([this] { return make_lister(); }, workers, walk_reads, narrow);
}

Tree::PathLeads Tree::path_destination(std::string_view word, bool absolute_allowed, Destination* to,
                                       std::string* error) {
  (void)word;
  (void)absolute_allowed;
  (void)to;
  (void)error;
  return PathLeads::nowhere;
}

bool Tree::destination(std::string_view chosen, const std::vector<DirectoryId>& listed, bool absolute_allowed,
                       Destination* to, std::string* error) {
  (void)listed;
  (void)absolute_allowed;
  (void)error;
  to->path.assign(chosen);
  to->identity.clear();
  return true;
}

bool Console::console_name(std::string_view name, std::string& out) {
  out.assign(name);
  return true;
}

ExitStatus run_choose(const std::vector<std::string>& arguments, const ChooseSeams& seams) {
  const CommandLine line = parse_command_line(arguments, seams.environment.variable(kOptionsVariable));
  Run run(seams, line.shell);
  switch (line.action) {
    case CommandLine::help:
      return run.print_lines(usage_text()) ? ExitStatus::success : ExitStatus::failure;
    case CommandLine::startup: {
      const std::string share = seams.environment.installed_data();
      if (share.empty()) {
        run.say("this kav_choose lies in no install: the README gives the start-up lines for a checkout");
        return ExitStatus::failure;
      }
      return run.print_lines(startup_lines(share)) ? ExitStatus::success : ExitStatus::failure;
    }
    case CommandLine::version:
      return run.print_lines(version_text()) ? ExitStatus::success : ExitStatus::failure;
    case CommandLine::usage_error:
      // One line that names the fault: the usage is for -h.
      run.say(line.error);
      return ExitStatus::usage;
    case CommandLine::complete:
      return run.complete(line);
    case CommandLine::complete_options:
      return run.print_lines(one_a_line(line.words)) ? ExitStatus::success : ExitStatus::failure;
    case CommandLine::is_here:
      switch (seams.tree.is_here(line.here)) {
        case Here::here:
          return ExitStatus::success;
        case Here::elsewhere:
          run.say(moved_message());
          return ExitStatus::failure;
        case Here::unknown:
          run.say("--is-here takes an identity that --identity gave");
          return ExitStatus::usage;
      }
      return ExitStatus::usage;
    case CommandLine::choose:
      break;
  }
  return run.choose(line, arguments);
}

}  // namespace kav
