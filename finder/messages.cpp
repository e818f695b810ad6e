/*
 * Builds the sentences shown to the user as plain strings and prints nothing itself. Small helpers
 * hold the shared wording: quoting, singular or plural, and the tail that names the earlier words,
 * so that a miss and a description of the search put the words alike. The last word of a search is
 * told first, as it is the one matched at the end of a path.
 */
#include "messages.h"

#include "matcher.h"

namespace kav {

namespace {

// The word goes in as it is: a quote inside it is not escaped, so the result is for reading, not
// for a shell to parse.
std::string quoted(const std::string& word) { return "'" + word + "'"; }

std::string count_of(long count) {
  return std::to_string(count) + (count == 1 ? " directory" : " directories");
}

// A lone empty word counts as no word, but two empty words do not. Callers test this before
// words.back(), which needs a list that is not empty.
bool no_words(const std::vector<std::string>& words) {
  return words.empty() || (words.size() == 1 && words[0].empty());
}

// " below 'a', then 'b'" for the words before the last, or nothing.
std::string below(const std::vector<std::string>& words) {
  std::string text;
  // Written as i + 1 < size() because size() - 1 would wrap round on an empty list.
  for (std::size_t i = 0; i + 1 < words.size(); ++i)
    text += (i == 0 ? " below " : ", then ") + quoted(words[i]);
  return text;
}

}  // namespace

std::string no_candidate_message(const std::vector<std::string>& words, bool path_word) {
  if (no_words(words)) return "no directory below here";
  const std::string& last = words.back();
  if (path_word)
    return quoted(last) + " leads to no directory, and no directory below here has it at the end of its path";
  // A word with slashes stands for the names at the end of a path.
  const char* where = has_slash(last) ? " at the end of its path" : " in its name";
  return "no directory below here has " + quoted(last) + where + below(words);
}

std::string passed_over_message(PassedOver what, long count, std::string_view command) {
  const bool one = count == 1;
  std::string message = std::to_string(count);
  switch (what) {
    case PassedOver::hidden:
      message += one ? " hidden directory matches: " : " hidden directories match: ";
      break;
    case PassedOver::linked:
      message += one ? " directory through a link matches: " : " directories through links match: ";
      break;
  }
  // The command goes last, right after the colon and blank that each case ends with.
  return message.append(command);
}

std::string searched_for(const std::vector<std::string>& words) {
  if (no_words(words)) return "any name";
  return quoted(words.back()) + below(words);
}

std::string unusable_variable_message(std::string_view variable, std::string_view value,
                                      std::string_view reason) {
  std::string message = "cannot run ";
  message.append(variable).append("='").append(value).append("': ").append(reason);
  return message;
}

std::string moved_message() {
  return "the directory entered is not the one that was listed: it, or one on the way to it, was moved or "
         "replaced";
}

std::string no_longer_listed_message(std::string_view path, std::string_view why) {
  return "'" + std::string(path) + "' is not the directory that was listed any more: " + std::string(why);
}

std::string link_in_the_way() { return "a link or a file stands in its way now"; }

std::string another_in_its_place() { return "another directory stands in its place now"; }

std::string unreadable_start_message() { return "cannot read this directory"; }

// Only outside_code_page reads code_page; the other reasons ignore it.
std::string left_out_message(LeftOut why, long count, unsigned code_page) {
  const bool one = count == 1;
  switch (why) {
    case LeftOut::control_character:
      return "left out " + count_of(count) +
             (one ? " with a control character in its path" : " with a control character in their paths");
    case LeftOut::outside_code_page:
      return "left out " + count_of(count) + (one ? " whose path" : " whose paths") + " code page " +
             std::to_string(code_page) + " cannot hold";
    case LeftOut::bang:
      return "left out " + count_of(count) + (one ? " whose path holds" : " whose paths hold") +
             " a ! that cmd would expand (delayed expansion is on)";
    case LeftOut::not_enterable:
      return "left out " + count_of(count) +
             " that cmd would enter as another or cannot enter (a name that ends in a dot or a blank, "
             "holds one of \\ / : * ? < > | \" or is a device's, or a path too long for cd)";
    case LeftOut::too_long:
      return "left out " + count_of(count) + (one ? " whose path is" : " whose paths are") +
             " too long to enter from here";
    case LeftOut::not_searchable:
      return "left out " + count_of(count) + " that you may not enter (no search permission on " +
             (one ? "it" : "them") + " or above)";
    case LeftOut::not_utf8:
      return "left out " + count_of(count) + (one ? " whose path is" : " whose paths are") +
             " not UTF-8, which this shell's text cannot hold";
    case LeftOut::pwsh_wildcard:
      return "left out " + count_of(count) + (one ? " whose path holds" : " whose paths hold") +
             " a *, ? or \\, which PowerShell would take for a wildcard or a separator";
  }
  // Reached only when why is none of the enumerators, since each case returns; the message is then
  // empty.
  return {};
}

std::string unreadable_message(const std::vector<std::string>& first, long count) {
  const auto named = static_cast<long>(first.size());
  // With more paths than count, the "more" figure below would be negative, so only the number is
  // told.
  if (named == 0 || named > count)
    return "could not read " + count_of(count) + ": what lies below was not searched";
  std::string text = "could not read ";
  for (long i = 0; i < named; ++i) {
    // "and" joins the last path only when no "more" follows: three paths of 3 read 'a', 'b' and
    // 'c', but three of 5 read 'a', 'b', 'c' and 2 more.
    if (i > 0) text += i + 1 == named && named == count ? " and " : ", ";
    const std::string& path = first[static_cast<std::size_t>(i)];
    text += path.empty() ? std::string("this directory") : quoted(path);
  }
  if (count > named) text += " and " + std::to_string(count - named) + " more";
  // The ending agrees with count, not with named: one path shown out of 3 still takes "them".
  return text +
         (count == 1 ? ": what lies below it was not searched" : ": what lies below them was not searched");
}

}  // namespace kav
