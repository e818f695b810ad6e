#include "shell_words.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

// How each shell reads a command's words, as far as completion needs it:
// blanks split them outside quotes, and quotes and escapes are taken off.
//
//   shell        'single'             "double"                   outside quotes
//   bash, zsh    all as it is         \ before $ ` " \ newline   \ takes the next as it is; $'..' escapes
//   fish         \' and \\            \" \\ \$ and \ newline     \ escapes: \n \t ..., else the next as it is
//   PowerShell   '' is one '          "" is one ", ` escapes     ` escapes: `n `t ..., else the next as it is
//   nushell      all as it is         \ escapes: \n \" \\ ...    a quote opens only at a word's start
//
// PowerShell's typographic quotes (U+2018 to U+201B, and U+201C to
// U+201E) are quotes too, and any of a kind closes any of that kind:
//
//   kav ‘it’’s’ x  ->  words "kav", "it’s", and x being completed.

namespace kav {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The control character that a letter after an escape stands for in most
// shells (\n, `n), or 0 when it stands for none.
char control_of(char letter) {
  switch (letter) {
    case 'a':
      return '\a';
    case 'b':
      return '\b';
    case 'e':
      return '\x1b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'v':
      return '\v';
    default:
      return 0;
  }
}

// The length of PowerShell's quote at the start of `text` (an ASCII one, or
// a typographic one in UTF-8), 0 when there is none there; `*single` says
// which kind it is.
std::size_t pwsh_quote(std::string_view text, bool* single) {
  if (text.empty()) return 0;
  if (text[0] == '\'' || text[0] == '"') {
    *single = text[0] == '\'';
    return 1;
  }
  // U+2018 to U+201E are E2 80 98 to E2 80 9E.
  if (text.size() >= 3 && text[0] == '\xE2' && text[1] == '\x80') {
    const auto third = static_cast<unsigned char>(text[2]);
    if (third >= 0x98 && third <= 0x9E) {
      *single = third <= 0x9B;
      return 3;
    }
  }
  return 0;
}

// Reads a line a character at a time into words; each shell's step below
// takes what it reads from the rest of the line.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : rest_(line) {}

  bool done() const { return rest_.empty(); }
  char peek(std::size_t ahead = 0) const { return ahead < rest_.size() ? rest_[ahead] : '\0'; }
  bool has(std::size_t count) const { return rest_.size() >= count; }
  std::string_view rest() const { return rest_; }

  // Takes `count` characters as typed, and opens the word.
  void take(std::size_t count = 1) {
    typed_.append(rest_.substr(0, count));
    rest_.remove_prefix(count);
    started_ = true;
  }
  void add(char c) { value_.push_back(c); }
  // Takes the next character as typed, and as the word's own.
  void keep() {
    add(peek());
    take();
  }
  // Takes the quote that closes the one open.
  void close_quote() {
    take();
    open_.clear();
  }
  void add(std::string_view text) { value_.append(text); }
  const std::string& open() const { return open_; }
  void set_open(std::string_view open) { open_.assign(open); }
  bool at_word_start() const { return !started_; }

  // A blank outside quotes: the end of the word, if one was begun.
  void blank() {
    rest_.remove_prefix(1);
    if (started_) line_.words.push_back(std::move(value_));
    value_.clear();
    typed_.clear();
    started_ = false;
  }

  TypedLine finish() {
    line_.last = {std::move(typed_), std::move(value_), std::move(open_)};
    return std::move(line_);
  }

 private:
  std::string_view rest_;
  TypedLine line_;
  std::string typed_;
  std::string value_;
  std::string open_;
  bool started_ = false;
};

// $'...' in bash and zsh: the escapes it takes.
void posix_dollar_escape(LineReader& in) {
  const char next = in.peek(1);
  if (next == '\0') {
    in.take();
    return;
  }
  in.take(2);
  if (const char control = control_of(next); control != 0) {
    in.add(control);
  } else {
    in.add(next);
  }
}

void posix_step(LineReader& in) {
  const char c = in.peek();
  const std::string& open = in.open();
  if (open == "'") {
    if (c == '\'') {
      in.close_quote();
    } else {
      in.keep();
    }
  } else if (open == "\"") {
    const char next = in.peek(1);
    if (c == '"') {
      in.close_quote();
    } else if (c == '\\' && (next == '$' || next == '`' || next == '"' || next == '\\' || next == '\n')) {
      in.take(2);
      if (next != '\n') in.add(next);
    } else {
      in.keep();
    }
  } else if (open == "$'") {
    if (c == '\'') {
      in.close_quote();
    } else if (c == '\\') {
      posix_dollar_escape(in);
    } else {
      in.keep();
    }
  } else if (is_blank(c)) {
    in.blank();
  } else if (c == '\'' || c == '"') {
    in.take();
    in.set_open(std::string(1, c));
  } else if (c == '$' && in.peek(1) == '\'') {
    in.take(2);
    in.set_open("$'");
  } else if (c == '\\') {
    const char next = in.peek(1);
    in.take(in.has(2) ? 2 : 1);
    if (next != '\0' && next != '\n') in.add(next);
  } else {
    in.keep();
  }
}

void fish_step(LineReader& in) {
  const char c = in.peek();
  const char next = in.peek(1);
  const std::string& open = in.open();
  if (open == "'" || open == "\"") {
    const char quote = open[0];
    const bool escaped = c == '\\' && (next == quote || next == '\\' || (quote == '"' && next == '$'));
    if (escaped) {
      in.take(2);
      in.add(next);
    } else if (c == '\\' && quote == '"' && next == '\n') {
      in.take(2);
    } else if (c == quote) {
      in.close_quote();
    } else {
      in.keep();
    }
  } else if (is_blank(c)) {
    in.blank();
  } else if (c == '\'' || c == '"') {
    in.take();
    in.set_open(std::string(1, c));
  } else if (c == '\\') {
    in.take(in.has(2) ? 2 : 1);
    if (const char control = control_of(next); control != 0) {
      in.add(control);
    } else if (next != '\0' && next != '\n') {
      in.add(next);
    }
  } else {
    in.keep();
  }
}

// A backtick escape in PowerShell, in quotes or out of them.
void pwsh_escape(LineReader& in) {
  const char next = in.peek(1);
  in.take(in.has(2) ? 2 : 1);
  if (next == '0') {
    in.add('\0');
  } else if (const char control = control_of(next); control != 0) {
    in.add(control);
  } else if (next != '\0') {
    // A typographic character goes on whole.
    std::size_t length = 0;
    while (length < 3 && (static_cast<unsigned char>(in.peek(length)) & 0xC0) == 0x80) ++length;
    in.add(next);
    in.add(in.rest().substr(0, length));
    in.take(length);
  }
}

void pwsh_step(LineReader& in) {
  const char c = in.peek();
  bool single = false;
  const std::size_t quote = pwsh_quote(in.rest(), &single);
  const std::string& open = in.open();
  if (!open.empty()) {
    const bool closes = quote > 0 && single == (open == "'");
    if (closes) {
      // The same kind of quote twice is one of them, inside.
      bool again_single = false;
      const std::size_t again = pwsh_quote(in.rest().substr(quote), &again_single);
      if (again > 0 && again_single == single) {
        in.add(in.rest().substr(quote, again));
        in.take(quote + again);
      } else {
        in.take(quote);
        in.set_open("");
      }
    } else if (c == '`' && open == "\"") {
      pwsh_escape(in);
    } else {
      in.keep();
    }
  } else if (is_blank(c)) {
    in.blank();
  } else if (quote > 0) {
    in.take(quote);
    in.set_open(single ? "'" : "\"");
  } else if (c == '`') {
    pwsh_escape(in);
  } else {
    in.keep();
  }
}

// A backslash escape in nushell's double quotes.
void nu_escape(LineReader& in) {
  const char next = in.peek(1);
  if (next == '\0') {
    in.take();
    in.add('\\');
    return;
  }
  in.take(2);
  if (const char control = control_of(next); control != 0 && next != 'a' && next != 'v') {
    in.add(control);
  } else {
    in.add(next);
  }
}

void nu_step(LineReader& in) {
  const char c = in.peek();
  const std::string& open = in.open();
  if (!open.empty()) {
    if (c == open[0]) {
      in.close_quote();
    } else if (c == '\\' && open == "\"") {
      nu_escape(in);
    } else {
      in.keep();
    }
  } else if (is_blank(c)) {
    in.blank();
  } else if (in.at_word_start() && (c == '"' || c == '\'' || c == '`')) {
    in.take();
    in.set_open(std::string(1, c));
  } else {
    in.keep();
  }
}

bool all_of(std::string_view text, std::string_view allowed_punctuation) {
  return std::all_of(text.begin(), text.end(), [allowed_punctuation](char c) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return alnum || allowed_punctuation.find(c) != std::string_view::npos;
  });
}

// A name that begins with a letter or an underscore and goes on with
// letters, digits, _ . and -: an identifier to PowerShell and nushell,
// which they read as the text it is; or an option's name, --x or -x.
bool plain_identifier(std::string_view text) {
  if (text.empty()) return false;
  std::string_view body = text;
  if (text[0] == '-') {
    body.remove_prefix(text.size() > 1 && text[1] == '-' ? 2 : 1);
    if (body.empty() || !all_of(body, "-")) return false;
  } else if (!all_of(text, "_.-")) {
    return false;
  }
  return !(body[0] >= '0' && body[0] <= '9') && body[0] != '.' && body[0] != '-';
}

// `text` between single quotes, each `quote` in it written as `escaped`.
std::string single_quoted(std::string_view text, std::string_view escaped) {
  std::string word = "'";
  for (const char c : text) {
    if (c == '\'') {
      word += escaped;
    } else {
      word += c;
    }
  }
  return word + "'";
}

}  // namespace

bool shell_named(std::string_view name, Shell* shell) {
  using Named = std::pair<std::string_view, Shell>;
  static constexpr Named kShells[] = {{"bash", Shell::bash}, {"zsh", Shell::zsh}, {"fish", Shell::fish},
                                      {"pwsh", Shell::pwsh}, {"nu", Shell::nu},   {"cmd", Shell::cmd}};
  const auto* named = std::find_if(std::begin(kShells), std::end(kShells),
                                   [name](const Named& each) { return each.first == name; });
  if (named == std::end(kShells)) return false;
  *shell = named->second;
  return true;
}

TypedLine read_typed_line(Shell shell, std::string_view line) {
  LineReader in(line);
  while (!in.done()) {
    switch (shell) {
      case Shell::fish:
        fish_step(in);
        break;
      case Shell::pwsh:
        pwsh_step(in);
        break;
      case Shell::nu:
        nu_step(in);
        break;
      case Shell::sh:
      case Shell::bash:
      case Shell::zsh:
      case Shell::cmd:
        posix_step(in);
        break;
    }
  }
  return in.finish();
}

std::string shell_word(Shell shell, std::string_view text) {
  switch (shell) {
    case Shell::pwsh: {
      if (plain_identifier(text)) return std::string(text);
      // Each of PowerShell's single quotes doubled.
      std::string word = "'";
      for (std::size_t at = 0; at < text.size();) {
        bool single = false;
        const std::size_t quote = pwsh_quote(text.substr(at), &single);
        if (quote > 0 && single) {
          word.append(text.substr(at, quote));
          word.append(text.substr(at, quote));
          at += quote;
        } else {
          word += text[at++];
        }
      }
      return word + "'";
    }
    case Shell::nu: {
      if (plain_identifier(text) && text != "true" && text != "false" && text != "null") {
        return std::string(text);
      }
      std::string word = "\"";
      for (const char c : text) {
        if (c == '\\' || c == '"') word += '\\';
        word += c;
      }
      return word + "\"";
    }
    case Shell::cmd:
      // Not "," "=" or ";": cmd splits the words of a batch call there.
      if (!text.empty() && all_of(text, "-_./\\+@:")) return std::string(text);
      return "\"" + std::string(text) + "\"";
    case Shell::fish:
      if (!text.empty() && all_of(text, "-_./,+@%=:")) return std::string(text);
      {
        std::string escaped;
        for (const char c : text) {
          if (c == '\\' || c == '\'') escaped += '\\';
          escaped += c;
        }
        return "'" + escaped + "'";
      }
    case Shell::sh:
    case Shell::bash:
    case Shell::zsh:
      break;
  }
  return posix_quoted("", text);
}

std::string posix_quoted(std::string_view open, std::string_view text) {
  if (open == "\"") {
    // Out of the double quotes for what they would take for something
    // else, ! too (history expansion).
    std::string word = "\"";
    for (const char c : text) {
      if (c == '"' || c == '$' || c == '`' || c == '\\' || c == '!') {
        word += "\"'";
        word += c;
        word += "'\"";
      } else {
        word += c;
      }
    }
    return word + "\"";
  }
  if (open.empty() && !text.empty() && all_of(text, "-_./,+@%=:")) return std::string(text);
  std::string word = single_quoted(text, "'\\''");
  // Inside $'...' a backslash would escape: an empty one, then ours.
  if (open == "$'") word.insert(0, "''");
  return word;
}

}  // namespace kav
