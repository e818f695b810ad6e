/*
 * Checks a growable byte buffer through its own view: appended bytes accumulate unchanged,
 * clearing empties it, and a refused append alters nothing.
 */
#include "entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kav {
namespace {

TEST(Entry, GrowsAcrossManyAppendsAndKeepsEveryByte) {
  Entry entry;
  std::string expected;
  for (int round = 0; round < 5000; ++round) {
    // The explicit 4 keeps the leading NUL, where a plain C string would end.
    const std::string piece = std::string("\0\xff\r\"", 4) + std::to_string(round);
    ASSERT_TRUE(entry.append(piece.data(), piece.size()));
    expected += piece;
  }
  EXPECT_EQ(entry.view(), expected);
}

TEST(Entry, ClearKeepsNothingButTheStorage) {
  Entry entry;
  ASSERT_TRUE(entry.append("abc", 3));
  entry.clear();
  EXPECT_TRUE(entry.empty());
  // Shorter than "abc", so leftover old bytes would show.
  ASSERT_TRUE(entry.append("x", 1));
  EXPECT_EQ(entry.view(), "x");
}

TEST(Entry, StorageThatCannotBeHadLeavesTheEntryAsItWas) {
  Entry entry;
  ASSERT_TRUE(entry.append("abc", 3));
  // A size no allocator can give, and one whose sum would wrap around.
  EXPECT_FALSE(entry.append("abc", SIZE_MAX / 2));
  // With 3 bytes held, the sum wraps to 1.
  EXPECT_FALSE(entry.append("abc", SIZE_MAX - 1));
  EXPECT_EQ(entry.view(), "abc");
}

}  // namespace
}  // namespace kav
