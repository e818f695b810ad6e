#include "search.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "picker_handoff.h"
#include "walk.h"

namespace kav {

namespace {

// The identities of the candidates handed on, in their order, each by a
// hash of its path as written: the picker gives back the bytes of the
// entry picked, not its place, and keeping every path would cost far more.
// About 24 bytes a candidate, in pieces that never move: on POSIX a broad
// search hands on only what the picker has read and what waits for it
// (the walk waits once 8 MiB of the list wait), a few MiB of these; on
// Windows, whose list is a file, every candidate the walk finds.
class ListedIdentities {
 public:
  void add(std::string_view path, const DirectoryId& id) {
    entries_.push_back(Entry{hash(path), id.device, id.inode});
  }

  // Those of `path`: two paths of the same hash give both.
  std::vector<DirectoryId> of(std::string_view path) const {
    std::vector<DirectoryId> found;
    const std::uint64_t wanted = hash(path);
    for (const Entry& entry : entries_) {
      if (entry.path_hash == wanted) found.push_back(DirectoryId{entry.device, entry.inode, true});
    }
    return found;
  }

 private:
  struct Entry {
    std::uint64_t path_hash;
    std::uint64_t device;
    std::uint64_t inode;
  };
  static std::uint64_t hash(std::string_view path) { return std::hash<std::string_view>()(path); }

  std::deque<Entry> entries_;
};

// The picker begins once a whole first page of candidates is known, or
// the walk has ended with two or more: its first page and its prompt then
// come together. Until then the candidates wait here and the terminal is
// the search's own, for the progress line, which says how many it has
// found; a picker begun on a part of a page would show it with no prompt
// and no word of the walk that goes on.
class Searcher : public CandidateSink {
 public:
  Searcher(PickerSession& session, Outcome& outcome, PathWriter* writer, Progress* progress, bool first_only)
      : session_(session), outcome_(outcome), writer_(writer), progress_(progress), first_only_(first_only) {}

  bool identities_wanted() const override { return true; }

  bool candidate(std::string_view found, bool enterable, const DirectoryId* listed) override {
    std::string_view path = found;
    if (writer_ != nullptr) {
      LeftOut why = LeftOut::control_character;
      if (!writer_->write(found, written_, &why)) {
        ++outcome_.left_out[why];
        return true;
      }
      path = written_;
    }
    if (!enterable) {
      ++outcome_.left_out[LeftOut::not_searchable];
      return true;
    }
    ++count_;
    if (listed != nullptr) identities_.add(path, *listed);
    if (started_) return hand_on(path);
    held_.emplace_back(path);
    // The first is all that is wanted: no later one can come before it.
    if (first_only_) return false;
    return count_ < kPageSize || begin();
  }

  /// Begins the picker and hands it the candidates held so far. Returns
  /// false when the walk should stop.
  bool begin() {
    // The picker may take the terminal from here on.
    clear_progress();
    if (!session_.begin(&outcome_.error)) return fail();
    started_ = true;
    const bool handed_on =
        std::all_of(held_.begin(), held_.end(), [this](const std::string& path) { return hand_on(path); });
    held_.clear();
    return handed_on;
  }

  void left_out() override { ++outcome_.left_out[LeftOut::control_character]; }

  void passed_over(std::string_view path, bool link, int progress, std::size_t depth) override {
    if (outcome_.passed_over.size() < kMostDoors)
      outcome_.passed_over.push_back(Door{std::string(path), link, progress, depth});
  }

  void unreadable(std::string_view path) override {
    ++outcome_.unreadable;
    if (outcome_.unreadable_at.size() < kUnreadableNamed) outcome_.unreadable_at.emplace_back(path);
    if (path.empty()) outcome_.start_unreadable = true;
  }

  bool listed() override {
    ++listed_;
    outcome_.listed = listed_;
    if (started_) return session_.keep_walking();
    if (progress_ != nullptr) progress_->update(listed_, count_);
    return true;
  }

  void clear_progress() {
    if (progress_ != nullptr) progress_->clear();
  }

  long count() const { return count_; }
  const ListedIdentities& identities() const { return identities_; }
  const std::string& first() const { return held_.front(); }
  bool started() const { return started_; }
  bool failed() const { return failed_; }

 private:
  bool hand_on(std::string_view path) {
    line_.assign(path);
    line_.push_back('\n');
    if (session_.write(line_, &outcome_.error)) return true;
    return outcome_.error.empty() ? false : fail();
  }

  bool fail() {
    failed_ = true;
    return false;
  }

  PickerSession& session_;
  Outcome& outcome_;
  PathWriter* writer_;
  Progress* progress_;
  const bool first_only_;
  std::string written_;
  std::string line_;
  std::vector<std::string> held_;
  ListedIdentities identities_;
  long count_ = 0;
  long listed_ = 0;
  bool started_ = false;
  bool failed_ = false;
};

}  // namespace

Outcome search(Lister& lister, const Matcher& matcher, PickerSession& session, char separator,
               PathWriter* writer, const WalkLimits& limits, Progress* progress, ReadAhead* readers,
               bool first_only) {
  Outcome outcome;
  Searcher searcher(session, outcome, writer, progress, first_only);
  (void)walk(lister, matcher, searcher, separator, limits, readers);
  searcher.clear_progress();
  if (searcher.failed() && !searcher.started()) {
    outcome.kind = Outcome::failed;
    return outcome;
  }
  if (!searcher.started()) {
    if (searcher.count() <= 1) {
      outcome.kind = searcher.count() == 0 ? Outcome::none : Outcome::one;
      if (outcome.kind == Outcome::one) {
        outcome.path = searcher.first();
        outcome.identities = searcher.identities().of(outcome.path);
      }
      return outcome;
    }
    if (!searcher.begin() && !searcher.started()) {
      outcome.kind = Outcome::failed;
      return outcome;
    }
  }
  // Started: whatever stopped the walk, the session is ended here, so that
  // the picker is waited for and its directory removed.
  std::string error;
  std::string picked;
  const PickerSession::End end = session.finish(&picked, &error);
  if (searcher.failed()) {
    outcome.kind = Outcome::failed;
    return outcome;
  }
  switch (end) {
    case PickerSession::End::picked:
      outcome.kind = Outcome::picked;
      outcome.path = std::move(picked);
      outcome.identities = searcher.identities().of(outcome.path);
      break;
    case PickerSession::End::nothing:
      outcome.kind = Outcome::nothing;
      break;
    case PickerSession::End::failed:
      outcome.kind = Outcome::failed;
      outcome.error = std::move(error);
      break;
  }
  return outcome;
}

}  // namespace kav
