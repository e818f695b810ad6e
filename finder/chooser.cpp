/*
 * Settles a search while the walk is still running. The walk calls candidate() with each path; the
 * first is only remembered, and the second begins the session, which then gets both and those that
 * follow. A false from candidate() or listed() asks the walk to stop. choose() then reads the
 * count and flags, and ends the session only if it had begun.
 */
#include "chooser.h"

#include "walk.h"

namespace kav {

namespace {

class Chooser : public CandidateSink {
 public:
  Chooser(PickerSession& session, Outcome& outcome, PathWriter* writer)
      : session_(session), outcome_(outcome), writer_(writer) {}

  bool candidate(std::string_view found) override {
    std::string_view path = found;
    if (writer_ != nullptr) {
      const int reason = writer_->write(found, written_);
      if (reason != 0) {
        ++outcome_.unwritable[reason];
        return true;
      }
      path = written_;
    }
    // Paths the writer refuses never get here, so one writable path and one refused still end as
    // Outcome::one.
    ++count_;
    if (count_ == 1) {
      // Copied into the outcome, since `path` may view written_, which the next candidate
      // overwrites.
      outcome_.path = path;
      return true;
    }
    if (count_ == 2) {
      if (!session_.begin(&outcome_.error)) return fail();
      started_ = true;
      if (!hand_on(outcome_.path)) return false;
      outcome_.path.clear();
    }
    return hand_on(path);
  }

  void left_out() override { ++outcome_.left_out; }

  bool listed() override { return !started_ || session_.wanted(); }

  long count() const { return count_; }
  bool started() const { return started_; }
  bool failed() const { return failed_; }

 private:
  bool hand_on(std::string_view path) {
    line_.assign(path);
    line_.push_back('\n');
    if (session_.write(line_, &outcome_.error)) return true;
    // With an empty error the walk stops but failed_ stays false, so what finish() returns decides
    // the outcome.
    return outcome_.error.empty() ? false : fail();
  }

  bool fail() {
    failed_ = true;
    return false;
  }

  PickerSession& session_;
  Outcome& outcome_;
  PathWriter* writer_;
  std::string written_;
  std::string line_;
  long count_ = 0;
  bool started_ = false;
  bool failed_ = false;
};

}  // namespace

Outcome choose(Lister& lister, const Matcher& matcher, PickerSession& session, char separator,
               PathWriter* writer) {
  Outcome outcome;
  Chooser chooser(session, outcome, writer);
  (void)walk(lister, matcher, chooser, separator);
  if (chooser.failed() && !chooser.started()) {
    outcome.kind = Outcome::failed;
    return outcome;
  }
  if (!chooser.started()) {
    outcome.kind = chooser.count() == 0 ? Outcome::none : Outcome::one;
    return outcome;
  }
  // Started: whatever stopped the walk, the session is ended here, so that
  // the picker is waited for and its directory removed.
  std::string error;
  // finish() fills locals, so that after a failed write the message already in outcome.error is
  // the one reported.
  std::string picked;
  const PickerSession::End end = session.finish(&picked, &error);
  if (chooser.failed()) {
    outcome.kind = Outcome::failed;
    return outcome;
  }
  switch (end) {
    case PickerSession::End::picked:
      outcome.kind = Outcome::picked;
      outcome.path = std::move(picked);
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
