#ifndef KAV_FINDER_SHELL_WORDS_H_
#define KAV_FINDER_SHELL_WORDS_H_

#include <string>
#include <string_view>
#include <vector>

namespace kav {

/// The shells whose command lines kav_choose reads, and for which it
/// writes words back: the calling shell, as its function names it.
enum class Shell {
  sh,    // none named: POSIX quoting
  bash,  // bash and zsh read words alike; they differ in how completion
  zsh,   // puts them on the line
  fish,
  pwsh,  // PowerShell, 7 and Windows PowerShell 5.1
  nu,    // nushell
  cmd,   // Windows' cmd, through kav.cmd
};

/// The shell called `name` (bash, zsh, fish, pwsh, nu, cmd), into
/// `*shell`. Returns false when no shell is called so.
bool shell_named(std::string_view name, Shell* shell);

/// The word being completed, the last of a command line up to the cursor.
struct TypedWord {
  std::string typed;  // as typed: its quotes, escapes and all
  std::string value;  // what the shell reads from it, quotes taken off
  std::string open;   // the quote it is still open in: ', ", $' (POSIX),
                      // ' or " (PowerShell, nushell, fish); else empty
};

/// A command line up to the cursor, in words.
struct TypedLine {
  std::vector<std::string> words;  // those before the last, as the shell reads them
  TypedWord last;                  // the word being completed: empty after a blank
};

/// `line`, the words of one command up to the cursor, split and unquoted
/// as `shell` reads them; nothing is expanded, so "$HOME" stays those five
/// characters. Quotes that a shell takes for its own count too (PowerShell's
/// typographic ones).
TypedLine read_typed_line(Shell shell, std::string_view line);

/// `text` as a word of its own that `shell` reads back as exactly that
/// text: bare where nothing in it means anything to the shell, else quoted
/// the shell's own way.
std::string shell_word(Shell shell, std::string_view text);

/// For bash and zsh: `text` written to stand after `open` (', ", $' or
/// nothing: the quote the word was left open in), so that the shell reads
/// the whole back as exactly `open`'s text followed by `text`: the result
/// begins and ends with that quote, or with none when `open` is empty.
/// Only quotes, no backslash escapes, so that any common start of several
/// of them that readline takes is still read as written.
std::string posix_quoted(std::string_view open, std::string_view text);

}  // namespace kav

#endif  // KAV_FINDER_SHELL_WORDS_H_
