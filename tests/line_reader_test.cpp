/*
 * Feeds byte strings and a failing stream to `read_line` and compares the full sequence of results
 * with the one expected. `read_all` drives the reads, reusing one `Entry`, and records each
 * outcome with its bytes as a `Read`. The closing `end` is recorded too, so the tests also require
 * the entry to be empty then.
 */
#include "line_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace kav {
namespace {

using namespace std::string_literals;

struct Read {
  LineRead result;
  std::string line;
  bool operator==(const Read& other) const { return result == other.result && line == other.line; }
};

// Prints the size in place of the bytes, as a line here can be several pieces long.
std::ostream& operator<<(std::ostream& out, const Read& read) {
  return out << static_cast<int>(read.result) << ":" << read.line.size() << " bytes";
}

std::vector<Read> read_all(std::istream& in) {
  std::vector<Read> reads;
  Entry line;
  // The bound turns a reader that never reports `end` into a failed comparison instead of a hang.
  for (int guard = 0; guard < 100; ++guard) {
    const LineRead result = read_line(in, line);
    reads.push_back({result, std::string(line.view())});
    if (result == LineRead::end) break;
  }
  return reads;
}

std::vector<Read> read_all(const std::string& bytes) {
  std::istringstream in(bytes);
  return read_all(in);
}

constexpr std::size_t kPiece = kLinePiece;

TEST(ReadLine, TakesLinesUpToEachLineFeed) {
  EXPECT_EQ(read_all("a\n\nb c\n"),
            (std::vector<Read>{
                {LineRead::line, "a"}, {LineRead::line, ""}, {LineRead::line, "b c"}, {LineRead::end, ""}}));
}

TEST(ReadLine, UnterminatedLastLineIsTakenAndTheEndComesAfter) {
  EXPECT_EQ(read_all("a\nb"),
            (std::vector<Read>{{LineRead::line, "a"}, {LineRead::last_line, "b"}, {LineRead::end, ""}}));
}

TEST(ReadLine, EmptyInputIsAtItsEnd) { EXPECT_EQ(read_all(""), (std::vector<Read>{{LineRead::end, ""}})); }

TEST(ReadLine, KeepsNulCarriageReturnAndHighBytes) {
  // The `s` suffix keeps the length; as a plain literal the string would stop at the leading NUL
  // and be empty.
  const std::string line = "\0\r\x80\xff\t\"x\r"s;
  EXPECT_EQ(read_all(line + "\n"), (std::vector<Read>{{LineRead::line, line}, {LineRead::end, ""}}));
}

// Lines around the size of one piece, where a line is put together from
// several reads of the stream.
class LongLine : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LongLine, IsTakenWholeWithOrWithoutLineFeed) {
  std::string line(GetParam(), 'x');
  // Marks at uneven distances, 'a' at 0, 'j' at 997, 's' at 1994, make a lost, repeated or swapped
  // piece show up.
  for (std::size_t at = 0; at < line.size(); at += 997) line[at] = static_cast<char>('a' + at % 26);
  EXPECT_EQ(read_all(line + "\nnext\n"),
            (std::vector<Read>{{LineRead::line, line}, {LineRead::line, "next"}, {LineRead::end, ""}}));
  EXPECT_EQ(read_all(line), (std::vector<Read>{{LineRead::last_line, line}, {LineRead::end, ""}}));
}

INSTANTIATE_TEST_SUITE_P(AroundOnePiece, LongLine,
                         ::testing::Values(kPiece - 2, kPiece - 1, kPiece, kPiece + 1, 2 * kPiece - 1,
                                           2 * kPiece, 3 * kPiece + 5));

// A stream whose reads fail after the bytes it was given, as a disk error does.
class FailingBuf : public std::streambuf {
 public:
  explicit FailingBuf(std::string bytes) : bytes_(std::move(bytes)) {
    // The get area points into the member, so `bytes_` must not change afterwards; `underflow` is
    // reached once these bytes are used up.
    setg(bytes_.data(), bytes_.data(), bytes_.data() + bytes_.size());
  }

 protected:
  int_type underflow() override { throw std::ios_base::failure("read error"); }

 private:
  std::string bytes_;
};

TEST(ReadLine, ReadErrorCountsAsTheEndAndDropsTheBrokenLine) {
  FailingBuf buf("whole\nbrok");
  std::istream in(&buf);
  EXPECT_EQ(read_all(in), (std::vector<Read>{{LineRead::line, "whole"}, {LineRead::end, ""}}));
}

}  // namespace
}  // namespace kav
