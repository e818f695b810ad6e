#include "matcher.h"

#include <algorithm>

namespace kav {

bool Folder::fold_ascii(std::string_view bytes, std::string& out) const {
  if (!ascii_stays_ascii_) return false;
  out.resize(bytes.size());
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte >= 0x80) return false;
    out[at] = static_cast<char>(ascii_[byte]);
  }
  return true;
}

namespace {

// What parts a word at: a slash, and on Windows a backslash too, which no
// name there holds.
#ifdef _WIN32
constexpr std::string_view kSlashes = "/\\";
#else
constexpr std::string_view kSlashes = "/";
#endif

// The parts of `word`, split at its slashes, the empty ones left out; a
// word that is empty or nothing but slashes is one empty part, which every
// name holds.
std::vector<std::string_view> parts_of(std::string_view word) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0; at <= word.size();) {
    std::size_t end = word.find_first_of(kSlashes, at);
    if (end == std::string_view::npos) end = word.size();
    if (end > at) parts.push_back(word.substr(at, end - at));
    at = end + 1;
  }
  if (parts.empty()) parts.emplace_back();
  return parts;
}

// The progress values of a word of `parts` parts: one for each set of its
// leading runs held, beyond what any walk keeps past a point.
std::size_t values_of(std::size_t parts) {
  return parts > 16 ? kMostProgress + 1 : std::size_t{1} << (parts - 1);
}

}  // namespace

bool has_slash(std::string_view word) { return word.find_first_of(kSlashes) != std::string_view::npos; }

std::size_t Matcher::progress_values(const std::vector<std::string>& words) {
  std::size_t values = 0;
  for (const std::string& word : words) {
    values += values_of(parts_of(word).size());
    if (values > kMostProgress) return kMostProgress + 1;
  }
  return std::max<std::size_t>(values, 1);
}

Matcher::Part Matcher::make_part(std::string_view text) const {
  Part part;
  folder_.fold(text, part.folded);
  part.is_ascii = folder_.fold_ascii(text, part.ascii);
  return part;
}

Matcher::Matcher(const std::vector<std::string>& words) {
  if (words.empty()) return;
  any_ = false;
  std::size_t first = 0;
  for (const std::string& text : words) {
    Word word;
    for (const std::string_view part : parts_of(text)) word.parts.push_back(make_part(part));
    word.first = static_cast<int>(first);
    first += values_of(word.parts.size());
    plain_ = plain_ && word.parts.size() == 1;
    words_.push_back(std::move(word));
  }
}

bool Matcher::holds(std::string_view name, const Part& part) const {
  if (part.folded.empty()) return true;
  // A word that is not all ASCII can still be in a name that is not, and
  // the reverse: only both ASCII take the short way.
  if (part.is_ascii && folder_.fold_ascii(name, ascii_name_)) {
    return ascii_name_.find(part.ascii) != std::string::npos;
  }
  folder_.fold(name, name_);
  return name_.find(part.folded) != Folded::npos;
}

std::size_t Matcher::word_of(int progress, unsigned* held) const {
  const auto after = std::upper_bound(words_.begin(), words_.end(), progress,
                                      [](int value, const Word& word) { return value < word.first; });
  const auto word = static_cast<std::size_t>(after - words_.begin()) - 1;
  *held = static_cast<unsigned>(progress - words_[word].first);
  return word;
}

int Matcher::advance(int progress, std::string_view name) const {
  if (any_) return progress;
  if (plain_) {
    const auto done = static_cast<std::size_t>(progress);
    return done + 1 < words_.size() && holds(name, words_[done].parts[0]) ? progress + 1 : progress;
  }
  unsigned held = 0;
  const std::size_t at = word_of(progress, &held);
  const Word& word = words_[at];
  const std::size_t parts = word.parts.size();
  // The last word is never done: its whole run is a match, no progress.
  const bool last = at + 1 == words_.size();
  unsigned next = 0;
  // Each run of `run` parts held above, that this name goes on with.
  for (std::size_t run = 1; run < parts; ++run) {
    if ((held & (1u << (run - 1))) == 0 || (last && run + 1 == parts)) continue;
    if (!holds(name, word.parts[run])) continue;
    if (run + 1 == parts) return words_[at + 1].first;
    next |= 1u << run;
  }
  // And a run that starts here.
  if ((parts > 1 || !last) && holds(name, word.parts[0])) {
    if (parts == 1) return words_[at + 1].first;
    next |= 1u;
  }
  return word.first + static_cast<int>(next);
}

bool Matcher::matches(int progress, std::string_view name) const {
  if (any_) return true;
  if (plain_) {
    return static_cast<std::size_t>(progress) + 1 == words_.size() && holds(name, words_.back().parts[0]);
  }
  unsigned held = 0;
  if (word_of(progress, &held) + 1 != words_.size()) return false;
  const std::vector<Part>& parts = words_.back().parts;
  if (parts.size() > 1 && (held & (1u << (parts.size() - 2))) == 0) return false;
  return holds(name, parts.back());
}

NameSet::NameSet(const std::vector<std::string>& names) {
  for (const std::string& text : names) {
    Name name;
    folder_.fold(text, name.folded);
    name.is_ascii = true;
    for (const char32_t unit : name.folded) {
      if (unit >= 0x80) {
        name.is_ascii = false;
        break;
      }
      name.ascii.push_back(static_cast<char>(unit));
    }
    shortest_ = std::min(shortest_, name.folded.size());
    names_.push_back(std::move(name));
  }
}

bool NameSet::holds(std::string_view name) const {
  // Each character folds to one unit at most, and takes a byte at least.
  if (name.size() < shortest_) return false;
  if (folder_.fold_ascii(name, ascii_name_)) {
    return std::any_of(names_.begin(), names_.end(),
                       [this](const Name& one) { return one.is_ascii && one.ascii == ascii_name_; });
  }
  folder_.fold(name, name_);
  return std::any_of(names_.begin(), names_.end(), [this](const Name& one) { return one.folded == name_; });
}

}  // namespace kav
