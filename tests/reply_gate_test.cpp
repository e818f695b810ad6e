#include "reply_gate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picker_handoff.h"

namespace kav {
namespace {

constexpr std::size_t kPage = kPageSize;

TEST(ReplyGate, StartsOnTheFirstPageWhole) { EXPECT_EQ(ReplyGate::entries_to_start(), kPage); }

struct Step {
  const char* reply;
  std::size_t entries;  // whole in the file before it goes; 0: at once
};

// A conversation: each empty reply asks for one page more, whatever came
// between; nothing else waits.
TEST(ReplyGate, EachEmptyReplyWaitsForTheNextPageWhole) {
  const std::vector<Step> steps = {
      {"\n", 2 * kPage}, {"x\n", 0}, {"\r\n", 3 * kPage}, {"10\n", 0},  {"\r\r\n", 0},     {" \n", 0},
      {"\n", 4 * kPage}, {"q", 0},   {"\r", 0},           {"7\r\n", 0}, {"\n", 5 * kPage},
  };
  ReplyGate gate;
  for (const Step& step : steps) {
    EXPECT_EQ(gate.entries_before(step.reply), step.entries) << '"' << step.reply << '"';
  }
}

TEST(ReplyGate, RepliesEndAtTheFirstCtrlZ) {
  EXPECT_EQ(end_of_replies("1\n"), std::string::npos);
  EXPECT_EQ(end_of_replies(std::string("\n\x1a\n", 3)), 1u);
  EXPECT_EQ(end_of_replies(std::string("ab\x1a\x1a", 4)), 2u);
}

}  // namespace
}  // namespace kav
