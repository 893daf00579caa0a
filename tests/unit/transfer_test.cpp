// The transfer rule on its own: clearing, copying, the size-query forms and the guard bytes.
#include <gtest/gtest.h>

#include <vector>

#include "api/transfer.h"

namespace vornel {
namespace {

constexpr char kFill = static_cast<char>(0xCC);

TEST(TransferResultTest, Sizes) {
  const std::string text = "ABCDEFGH";
  const struct {
    std::int32_t size;
    std::string expected;  // the buffer's `size` bytes after the call
  } kCases[] = {
      {8, "ABCDEFGH"},                         // exact: no terminator
      {9, std::string("ABCDEFGH\0", 9)},       // one more: terminated
      {3, "ABC"},                              // smaller: cut, no terminator
      {12, std::string("ABCDEFGH\0\0\0\0", 12)},  // larger: every byte up to the size cleared
  };
  for (const auto& c : kCases) {
    std::vector<char> buffer(static_cast<std::size_t>(c.size) + 16, kFill);
    EXPECT_EQ(8, TransferResult(text, buffer.data(), c.size)) << c.size;
    EXPECT_EQ(c.expected, std::string(buffer.data(), static_cast<std::size_t>(c.size))) << c.size;
    for (std::size_t i = static_cast<std::size_t>(c.size); i < buffer.size(); ++i) {
      ASSERT_EQ(kFill, buffer[i]) << "guard byte " << i << " for size " << c.size;
    }
  }
}

TEST(TransferResultTest, SizeQueryFormsWriteNothing) {
  std::vector<char> buffer(32, kFill);
  EXPECT_EQ(5, TransferResult("hello", nullptr, 32));
  EXPECT_EQ(5, TransferResult("hello", buffer.data(), 0));
  EXPECT_EQ(5, TransferResult("hello", buffer.data(), -1));
  EXPECT_EQ(5, TransferResult("hello", buffer.data(), INT32_MIN));
  for (const char c : buffer) ASSERT_EQ(kFill, c);
}

TEST(TransferHardwareTextsTest, CopiesExactBytesOrNothing) {
  std::vector<char> a(8, kFill), b(8, kFill), c(8, kFill);
  TransferHardwareTexts("xyz", "12", "m;", a.data(), b.data(), c.data());
  EXPECT_EQ(std::string("xyz") + std::string(5, kFill), std::string(a.data(), 8));
  EXPECT_EQ(std::string("12") + std::string(6, kFill), std::string(b.data(), 8));
  EXPECT_EQ(std::string("m;") + std::string(6, kFill), std::string(c.data(), 8));

  std::vector<char> d(8, kFill), e(8, kFill);
  const HardwareTextLengths lengths = TransferHardwareTexts("xyz", "12", "m;", d.data(), e.data(), nullptr);
  EXPECT_EQ(std::string(8, kFill), std::string(d.data(), 8));
  EXPECT_EQ(std::string(8, kFill), std::string(e.data(), 8));
  EXPECT_EQ(lengths.summaryLength, 3);
  EXPECT_EQ(lengths.hddLength, 2);
  EXPECT_EQ(lengths.macLength, 2);
}

// However long a text, no buffer gets more than the documented maximum, and the length says
// what it got.
TEST(TransferHardwareTextsTest, NeverWritesMoreThanTheMaximum) {
  constexpr std::size_t kMost = VORNEL_HARDWARE_TEXT_MAX;
  const std::string longText(kMost + 100, 'x');
  std::vector<char> a(kMost + 100, kFill), b(kMost + 100, kFill), c(kMost + 100, kFill);
  const HardwareTextLengths lengths = TransferHardwareTexts(longText, "12", longText, a.data(), b.data(), c.data());
  EXPECT_EQ(lengths.summaryLength, static_cast<std::int32_t>(kMost));
  EXPECT_EQ(lengths.hddLength, 2);
  EXPECT_EQ(lengths.macLength, static_cast<std::int32_t>(kMost));
  EXPECT_EQ(std::string(a.data(), kMost + 100), std::string(kMost, 'x') + std::string(100, kFill));
  EXPECT_EQ(std::string(c.data(), kMost + 100), std::string(kMost, 'x') + std::string(100, kFill));
}

}  // namespace
}  // namespace vornel
