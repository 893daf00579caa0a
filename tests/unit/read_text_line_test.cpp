// ReadTextLine: line ends, limits, and the walk past the terminating NUL.
#include <gtest/gtest.h>

#include "text/read_text_line.h"

namespace vornel {
namespace {

TEST(ReadTextLineTest, WalksTwoLinesAndThenTheTerminator) {
  const char text[] = "first\r\nsecond";
  const char* cursor = text;
  std::string line = "stale";
  EXPECT_EQ(5, ReadTextLine(cursor, line, 0));
  EXPECT_EQ("first", line);
  EXPECT_EQ(text + 7, cursor);
  EXPECT_EQ(6, ReadTextLine(cursor, line, 0));
  EXPECT_EQ("second", line);
  EXPECT_EQ(text + 13, cursor);  // at the NUL
  EXPECT_EQ(0, ReadTextLine(cursor, line, 0));
  EXPECT_EQ("", line);
  EXPECT_EQ(text + 14, cursor);  // one past the NUL: the caller stops here
}

TEST(ReadTextLineTest, SingleLines) {
  const struct {
    const char* text;
    int limit;
    const char* line;
    int consumed;
  } kCases[] = {
      {"\n", 0, "", 1},
      {"\r\n", 0, "", 2},
      {"x", 0, "x", 1},
      {"a\rb\n", 0, "a\rb", 4},     // a CR not before the LF stays
      {"ab\r\r\n", 0, "ab\r", 5},   // only the CR right before the LF goes
      {"abcdef\n", 3, "abc", 3},    // the limit stops the line
      {"ab\ncd", 5, "ab", 3},       // the line feed comes first
      {"ab\ncd", -4, "ab", 3},      // a negative limit means the rest of the text
      {"abc", 3, "abc", 3},
      {"abc\r", 0, "abc\r", 4},     // no line feed: the CR is part of the line
  };
  for (const auto& c : kCases) {
    const char* cursor = c.text;
    std::string line;
    EXPECT_EQ(static_cast<int>(std::string(c.line).size()), ReadTextLine(cursor, line, c.limit)) << c.text;
    EXPECT_EQ(c.line, line) << c.text;
    EXPECT_EQ(c.consumed, cursor - c.text) << c.text;
  }
}

TEST(ReadTextLineTest, ZeroByteEndsTheTextWithLimitZero) {
  const char text[] = "ab\0cd";
  const char* cursor = text;
  std::string line;
  EXPECT_EQ(2, ReadTextLine(cursor, line, 0));
  EXPECT_EQ("ab", line);
  EXPECT_EQ(text + 2, cursor);
  EXPECT_EQ(0, ReadTextLine(cursor, line, 0));  // consumes the NUL alone
  EXPECT_EQ(text + 3, cursor);
  EXPECT_EQ(2, ReadTextLine(cursor, line, 0));
  EXPECT_EQ("cd", line);
}

}  // namespace
}  // namespace vornel
