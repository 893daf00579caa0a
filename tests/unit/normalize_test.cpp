// Serial normalization: the forward and from-the-end pair exchanges, with single- and
// double-byte code pages.
#include <gtest/gtest.h>

#include "text/normalize.h"

namespace vornel {
namespace {

bool NoLeadBytes(unsigned char) { return false; }
bool ChineseLeadBytes(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

struct NormalizeCase {
  std::string input;
  std::string expected;
  bool result;  // what NormalizeSerialText answers (the from-the-end step)
};

TEST(NormalizeSerialTextTest, Cases) {
  const NormalizeCase kCases[] = {
      {"Q SRUT", " QRSTU", false},      // forward exchange; the reversed text fails the second test
      {"RQTS U", "QRSTU ", true},       // only the from-the-end test applies
      {"Q R", " QR", false},            // odd length: the last byte stays
      {"  Q SRUT  ", " QRSTU", false},  // test and exchange on the trimmed text, which replaces it
      {"RQTS", "RQTS", false},          // no space where the tests look
      {" ", " ", false},                // fewer than two characters after trimming: untouched
      {" \t a \r\n", " \t a \r\n", false},
      {"", "", false},
      {"00000000", "00000000", false},
  };
  for (const auto& c : kCases) {
    std::string text = c.input;
    EXPECT_EQ(c.result, NormalizeSerialText(text, NoLeadBytes)) << '"' << c.input << '"';
    EXPECT_EQ(c.expected, text) << '"' << c.input << '"';
  }
}

TEST(UnswapPairsTest, ForwardOnly) {
  const struct {
    std::string input;
    std::string expected;
    bool changed;
  } kCases[] = {
      {"Q SRUT", " QRSTU", true},
      {"RQTS U", "RQTS U", false},
      {"a ", "a ", false},  // trimmed to one character
      {"a b", " ab", true},
      {"\ta bc\n", " acb", true},
  };
  for (const auto& c : kCases) {
    std::string text = c.input;
    EXPECT_EQ(c.changed, UnswapPairs(text)) << '"' << c.input << '"';
    EXPECT_EQ(c.expected, text) << '"' << c.input << '"';
  }
}

TEST(UnswapPairsFromEndTest, CountsPairsFromTheEnd) {
  std::string odd = "XRQTS U";  // odd length: the unpaired byte is the first and stays
  EXPECT_TRUE(UnswapPairsFromEnd(odd, NoLeadBytes));
  EXPECT_EQ("XQRSTU ", odd);
}

TEST(UnswapPairsFromEndTest, DoubleByteCharactersMoveAsOneCharacter) {
  // "\xB0\xA1" is one character of code page 936. Reversed character-wise the text is
  // "B A\xB0\xA1"; its pairs are exchanged to " B\xB0A\xA1", which reads back as the
  // characters " ", "B", "\xB0A", "\xA1" and is reversed to "\xA1\xB0AB ".
  const std::string input = "\xB0\xA1" "A B";
  std::string withDbcs = input;
  EXPECT_TRUE(UnswapPairsFromEnd(withDbcs, ChineseLeadBytes));
  EXPECT_EQ("\xA1\xB0" "AB ", withDbcs);
  // The same bytes in a single-byte code page are reversed byte by byte.
  std::string bytewise = input;
  EXPECT_TRUE(UnswapPairsFromEnd(bytewise, NoLeadBytes));
  EXPECT_EQ("\xB0" "A\xA1" "B ", bytewise);
}

TEST(TrimWhiteSpaceTest, TrimsTheSixSpaceCharacters) {
  EXPECT_EQ("a b", TrimWhiteSpace(" \t\n\v\f\ra b \t\n\v\f\r"));
  EXPECT_EQ("", TrimWhiteSpace(" \t "));
  EXPECT_EQ("x", TrimWhiteSpace("x"));
}

}  // namespace
}  // namespace vornel
