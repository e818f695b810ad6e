#include "reply_relay.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "picker_handoff.h"

namespace kav {
namespace {

constexpr std::size_t kPage = kPageSize;

// Ports that give the relay its reads from a script and note, in order,
// everything it does: "wait N" (N entries, or "end" for the walk's end),
// the bytes handed on, and "taken" after each.
class ScriptedPorts final : public ReplyPorts {
 public:
  // `reads`: what each read gives; past them the input is at its end, or,
  // with `stop_after`, the relay is told to stop.
  explicit ScriptedPorts(std::vector<std::string> reads, bool stop_after = false, int takes = -1)
      : reads_(std::move(reads)), stop_after_(stop_after), takes_(takes) {}

  long read(char* into, std::size_t room) override {
    if (next_ == reads_.size()) return stop_after_ ? -1 : 0;
    const std::string& piece = reads_[next_++];
    EXPECT_LE(piece.size(), room);
    piece.copy(into, room);
    return static_cast<long>(piece.size());
  }

  bool hand_on(std::string_view bytes) override {
    if (takes_ == 0) return false;
    if (takes_ > 0) --takes_;
    log.emplace_back(bytes);
    return true;
  }

  bool wait_for_entries(std::size_t entries) override {
    log.push_back(entries == kWalkEnd ? "wait end" : "wait " + std::to_string(entries));
    return true;
  }

  bool taken() override {
    log.emplace_back("taken");
    return true;
  }

  std::vector<std::string> log;

 private:
  std::vector<std::string> reads_;
  std::size_t next_ = 0;
  bool stop_after_;
  int takes_;  // hand_on() calls that succeed; -1: all
};

struct Relayed {
  const char* name;
  RelayRules rules;
  std::vector<std::string> reads;
  std::vector<std::string> log;
  RelayEnd end;
};

const RelayRules kTerminal{true, false, false};
const RelayRules kPipe{false, false, false};
const RelayRules kConsole{true, true, true};       // Windows, typed
const RelayRules kWindowsPipe{false, true, true};  // Windows, from a pipe or a file

const std::string kPage2 = std::to_string(2 * kPage);
const std::string kPage3 = std::to_string(3 * kPage);

const std::vector<Relayed> kRelayed = {
    {"terminal_end_is_q", kTerminal, {"\n"}, {"\n", "taken", "q\n"}, RelayEnd::left},
    {"terminal_end_drops_an_unfinished_line", kTerminal, {"\n", "2"}, {"\n", "taken", "q\n"}, RelayEnd::left},
    {"pipe_end_hands_on_an_unfinished_line", kPipe, {"\n", "2"}, {"\n", "taken", "2"}, RelayEnd::ended},
    {"pipe_end_alone", kPipe, {"1\n"}, {"1\n", "taken"}, RelayEnd::ended},
    {"lines_of_one_read_go_one_by_one",
     kTerminal,
     {"a\nb\n", "c", "\n"},
     {"a\n", "taken", "b\n", "taken", "c\n", "taken", "q\n"},
     RelayEnd::left},
    {"ctrl_d_alone_on_a_line_at_a_terminal",
     kTerminal,
     {"\n", "\x04\n", "1\n"},
     {"\n", "taken", "q\n"},
     RelayEnd::left},
    {"ctrl_d_with_more_on_its_line_is_a_reply",
     kTerminal,
     {"\x04x\n"},
     {"\x04x\n", "taken", "q\n"},
     RelayEnd::left},
    {"ctrl_d_from_a_pipe_is_a_reply", kPipe, {"\x04\n"}, {"\x04\n", "taken"}, RelayEnd::ended},
    {"console_ctrl_d_line_in_cr_lf", kConsole, {"\x04\r\n"}, {"q\n"}, RelayEnd::left},
    {"console_ctrl_z_is_its_end",
     kConsole,
     {"\r\n", "x\x1a\r\n", "1\r\n"},
     {"wait " + kPage2, "\r\n", "taken", "q\n"},
     RelayEnd::left},
    {"gated_pages_wait_and_the_end_waits_for_the_walk",
     kWindowsPipe,
     {"\n", "x\n", "\r\n", "7"},
     {"wait " + kPage2, "\n", "taken", "wait 0", "x\n", "taken", "wait " + kPage3, "\r\n", "taken", "7",
      "wait end"},
     RelayEnd::ended},
    {"gated_ctrl_z_ends_a_pipe_too",
     kWindowsPipe,
     {"1\n\x1a\n", "never\n"},
     {"wait 0", "1\n", "taken", "wait end"},
     RelayEnd::ended},
};

void PrintTo(const Relayed& row, std::ostream* os) { *os << row.name; }

class Relay : public ::testing::TestWithParam<Relayed> {};

TEST_P(Relay, HandsOnWhatItShould) {
  const Relayed& row = GetParam();
  ScriptedPorts ports(row.reads);
  EXPECT_EQ(relay_replies(ports, row.rules), row.end);
  EXPECT_EQ(ports.log, row.log);
}

INSTANTIATE_TEST_SUITE_P(Rows, Relay, ::testing::ValuesIn(kRelayed),
                         [](const auto& info) { return std::string(info.param.name); });

// Told to stop, or refused by a picker gone, the relay hands on nothing
// more, not even the end.
TEST(Relay, StopsWhenToldOrRefused) {
  ScriptedPorts told({"1\n"}, true);
  EXPECT_EQ(relay_replies(told, kTerminal), RelayEnd::stopped);
  EXPECT_EQ(told.log, (std::vector<std::string>{"1\n", "taken"}));

  ScriptedPorts refused({"1\n", "2\n"}, false, 1);
  EXPECT_EQ(relay_replies(refused, kTerminal), RelayEnd::stopped);
  EXPECT_EQ(refused.log, (std::vector<std::string>{"1\n", "taken"}));

  ScriptedPorts end_refused({}, false, 0);
  EXPECT_EQ(relay_replies(end_refused, kTerminal), RelayEnd::stopped);
}

}  // namespace
}  // namespace kav
