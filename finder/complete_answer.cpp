#include "complete_answer.h"

#include <initializer_list>
#include <string_view>

#include "shell_text.h"

namespace kav {

namespace {

// Appends a line of `fields`, separated by tabs (which no name offered
// holds: it is a control character).
void add_line(std::string& answer, std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (const std::string_view field : fields) {
    if (!first) answer += '\t';
    answer.append(field);
    first = false;
  }
  answer += '\n';
}

bool starts_with(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// `text` in zsh's $'...', each byte that is no UTF-8 written as \NNN:
// zsh's line holds characters, and would not take such bytes as they are.
std::string zsh_escaped(std::string_view text) {
  std::string inside;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '\'') {
      inside += '\\';
      inside += c;
    } else if (byte >= 0x80) {
      inside += '\\';
      for (const int shift : {6, 3, 0}) inside += static_cast<char>('0' + ((byte >> shift) & 7));
    } else {
      inside += c;
    }
  }
  return inside;
}

// `text` as it goes on zsh's line inside `open`, the quote the word is
// open in, which zsh closes after it.
std::string zsh_inside(std::string_view open, std::string_view text) {
  if (!is_utf8(text)) {
    if (open == "$'") return zsh_escaped(text);
    // Out of the quote for the bytes, and into it again for zsh to close.
    return std::string(open) + "$'" + zsh_escaped(text) + "'" + std::string(open);
  }
  if (open == "'" || open == "\"") {
    const std::string quoted = posix_quoted(open, text);
    return quoted.substr(1, quoted.size() - 2);
  }
  if (open == "$'") {
    std::string inside;
    for (const char c : text) {
      if (c == '\\' || c == '\'') inside += '\\';
      inside += c;
    }
    return inside;
  }
  return posix_quoted("", text);
}

// Readline replaces only the end of the word: from its opening quote, or
// from the last of COMP_WORDBREAKS (= and :), which bash hands over as $2.
// So for `kav year=20<Tab>` the line keeps `year=` and gets the rest of
// `year=2024`, and for `kav 'my pro<Tab>` the name replaces the quote too
// (readline's rule for a completion that begins with the same quote), and
// goes on the line as 'my project'.
std::string bash_answer(const CompletionPlace& place, const std::vector<OfferedOption>& options,
                        const std::vector<std::string>& names) {
  const TypedWord& word = place.word;
  std::string before;
  if (place.replaced.size() < word.typed.size()) {
    before = word.typed.substr(0, word.typed.size() - place.replaced.size());
  }
  if (!word.open.empty() && before.size() >= word.open.size() &&
      before.compare(before.size() - word.open.size(), word.open.size(), word.open) == 0) {
    before.resize(before.size() - word.open.size());
  }
  // What stays on the line of the word, as bash reads it.
  const std::string stays = read_typed_line(Shell::bash, before).last.value;
  std::vector<std::string> entries;
  // Whether the common start of the entries could be shorter than the word.
  bool keep = false;
  for (const OfferedOption& option : options) {
    if (starts_with(option.name, stays))
      entries.push_back(posix_quoted(word.open, option.name.substr(stays.size())));
  }
  for (const std::string& name : names) {
    // Only a name that begins with what stays can go on the line.
    if (!starts_with(name, stays)) continue;
    if (place.option_may_stand && stays.empty() && name[0] == '-') {
      // In a quote both words are quoted, and the last one closes it; out
      // of one the name is quoted all the same, so that the common start
      // of several such never stops at the "-- ".
      std::string second = word.open == "\"" ? "\"" : "'";
      entries.push_back(posix_quoted(word.open, "--") + " " + posix_quoted(second, name));
      keep = true;
    } else {
      entries.push_back(posix_quoted(word.open, std::string_view(name).substr(stays.size())));
      keep = keep || !starts_with(name, word.value);
    }
  }
  // Several, not all going on from the word: an empty one among them keeps
  // readline from putting their common start in place of the word.
  if (entries.size() > 1 && keep) entries.emplace_back();
  std::string answer;
  for (const std::string& entry : entries) add_line(answer, {entry});
  return answer;
}

// zsh keeps the opening quote on the line and closes it after the match.
std::string zsh_answer(const CompletionPlace& place, const std::vector<OfferedOption>& options,
                       const std::vector<std::string>& names) {
  const std::string& open = place.word.open;
  std::string answer;
  std::size_t count = 0;
  bool keep = false;
  for (const OfferedOption& option : options) {
    add_line(answer, {zsh_inside(open, option.name), option.name});
    ++count;
  }
  for (const std::string& name : names) {
    std::string insert;
    if (place.option_may_stand && name[0] == '-') {
      // The "--" a word of its own, quoted as the name is.
      if (open.empty()) {
        insert = "-- " + zsh_inside("", name);
      } else {
        const std::string reopen = open == "$'" ? "$'" : open;
        insert = zsh_inside(open, "--") + open.back() + " " + reopen + zsh_inside(open, name);
      }
      // The "--" takes the place of the word: never their common start.
      keep = true;
    } else {
      insert = zsh_inside(open, name);
      keep = keep || !starts_with(name, place.word.value);
    }
    add_line(answer, {insert, name});
    ++count;
  }
  if (count > 1 && keep) answer += "\n";
  return answer;
}

}  // namespace

std::string completion_answer(Shell shell, const CompletionPlace& place,
                              const std::vector<OfferedOption>& options,
                              const std::vector<std::string>& names) {
  switch (shell) {
    case Shell::bash:
      return bash_answer(place, options, names);
    case Shell::zsh:
      return zsh_answer(place, options, names);
    case Shell::fish: {
      std::string answer;
      for (const OfferedOption& option : options) add_line(answer, {option.name, option.summary});
      for (const std::string& name : names) {
        if (!(place.option_may_stand && name[0] == '-')) add_line(answer, {name});
      }
      return answer;
    }
    case Shell::pwsh:
    case Shell::nu: {
      const bool pwsh = shell == Shell::pwsh;
      std::string answer;
      for (const OfferedOption& option : options) {
        if (pwsh) {
          add_line(answer, {option.name, option.name, option.summary});
        } else {
          add_line(answer, {option.name, option.summary});
        }
      }
      for (const std::string& name : names) {
        std::string insert = shell_word(shell, name);
        if (place.option_may_stand && name[0] == '-') insert.insert(0, "-- ");
        if (pwsh) {
          add_line(answer, {insert, name, ""});
        } else {
          add_line(answer, {insert, ""});
        }
      }
      if (pwsh && answer.empty()) {
        const std::string_view typed = place.word.typed.empty() ? std::string_view(" ") : place.word.typed;
        add_line(answer, {typed, typed, ""});
      }
      return answer;
    }
    case Shell::sh:
    case Shell::cmd:
      break;
  }
  // Names as they are, for a caller that quotes them itself.
  std::string answer;
  for (const OfferedOption& option : options) add_line(answer, {option.name});
  for (const std::string& name : names) add_line(answer, {name});
  return answer;
}

}  // namespace kav
