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

Matcher::Word Matcher::make_word(std::string_view text) const {
  Word word;
  folder_.fold(text, word.folded);
  word.is_ascii = folder_.fold_ascii(text, word.ascii);
  return word;
}

Matcher::Matcher(const std::vector<std::string>& words) {
  if (words.empty()) return;
  any_ = false;
  for (std::size_t i = 0; i + 1 < words.size(); ++i) earlier_.push_back(make_word(words[i]));
  last_ = make_word(words.back());
}

bool Matcher::holds(std::string_view name, const Word& word) const {
  if (word.folded.empty()) return true;
  // A word that is not all ASCII can still be in a name that is not, and
  // the reverse: only both ASCII take the short way.
  if (word.is_ascii && folder_.fold_ascii(name, ascii_name_)) {
    return ascii_name_.find(word.ascii) != std::string::npos;
  }
  folder_.fold(name, name_);
  return name_.find(word.folded) != Folded::npos;
}

int Matcher::advance(int progress, std::string_view name) const {
  const auto done = static_cast<std::size_t>(progress);
  if (done < earlier_.size() && holds(name, earlier_[done])) return progress + 1;
  return progress;
}

bool Matcher::matches(int progress, std::string_view name) const {
  if (any_) return true;
  return static_cast<std::size_t>(progress) == earlier_.size() && holds(name, last_);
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
