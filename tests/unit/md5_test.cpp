// MD5 against the RFC 1321 test suite and against OpenSSL on random inputs of many lengths.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "identity/md5.h"

namespace vornel {
namespace {

// The digest of Md5Digest in the RFC's lower-case notation.
std::string DigestHex(const std::string& input) {
  std::uint8_t digest[16];
  EXPECT_EQ(1, Md5Digest(input.data(), static_cast<std::uint32_t>(input.size()), digest));
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : digest) {
    // High half first: the byte 0xd4 gives 'd' and then '4'.
    text.push_back(kHex[byte >> 4]);
    text.push_back(kHex[byte & 15]);
  }
  return text;
}

// The two longest inputs need a second 64-byte block: at 62 bytes the marker byte and the 8-byte
// length no longer fit in the first (62 + 1 + 8 = 71), and 80 bytes exceed one block by
// themselves.
TEST(Md5Test, Rfc1321Suite) {
  const struct {
    const char* input;
    const char* digest;
  } kCases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.digest, DigestHex(c.input)) << '"' << c.input << '"';
}

// Md5HexText treats missing input as no text, unlike Md5Digest, which gives d41d8cd9... for zero
// bytes. A null pointer yields the empty text even with a length of 5.
TEST(Md5Test, HexTextIsUpperCaseAndEmptyForNoInput) {
  EXPECT_EQ("900150983CD24FB0D6963F7D28E17F72", Md5HexText(std::string("abc")));
  EXPECT_EQ("", Md5HexText(std::string()));
  EXPECT_EQ("", Md5HexText(nullptr, 5));
  EXPECT_EQ("", Md5HexText("abc", 0));
}

// If hashing stopped at the zero byte, all three inputs would shrink to "ab" and both comparisons
// would fail.
TEST(Md5Test, InputIsCountedByLengthNotByTerminator) {
  const std::string withByteAfterZero("ab\0c", 4);
  const std::string otherByteAfterZero("ab\0d", 4);
  EXPECT_NE(Md5HexText(withByteAfterZero), Md5HexText(otherByteAfterZero));
  EXPECT_NE(Md5HexText(withByteAfterZero), Md5HexText(std::string("ab")));
}

TEST(Md5Test, AgreesWithOpenSslOnRandomInputs) {
  // The fixed seed makes each run hash the same bytes, so a reported length can be reproduced.
  std::mt19937 random(20261222);
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 300; ++n) lengths.push_back(n);  // every padding boundary
  // The sizes straddle 4096, and 100000 no longer fits a 16-bit length.
  for (std::size_t n : {1000u, 4095u, 4096u, 4097u, 65535u, 100000u}) lengths.push_back(n);
  for (const std::size_t length : lengths) {
    // For length 0 the vector's data() may be null, so Md5Digest has to accept a null pointer with
    // no bytes.
    std::vector<std::uint8_t> input(length);
    for (auto& byte : input) byte = static_cast<std::uint8_t>(random());
    std::uint8_t ours[16];
    std::uint8_t theirs[16];
    Md5Digest(input.data(), static_cast<std::uint32_t>(length), ours);
    unsigned int theirLength = 0;
    ASSERT_EQ(1, EVP_Digest(input.data(), length, theirs, &theirLength, EVP_md5(), nullptr));
    ASSERT_EQ(0, memcmp(ours, theirs, 16)) << "length " << length;
  }
}

TEST(Md5Test, SplitInputGivesTheSameDigest) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> input(1000);
  for (auto& byte : input) byte = static_cast<std::uint8_t>(random());
  std::uint8_t whole[16];
  Md5Digest(input.data(), static_cast<std::uint32_t>(input.size()), whole);
  // 0 and 1000 leave one piece empty. 55 is the most that fits in a block with its padding (55 + 1
  // + 8 = 64) and 56 is the first that does not; 63 to 65 surround the block size, where buffered
  // bytes from the first Update must join the second.
  for (const std::size_t split : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 999u, 1000u}) {
    // Each split starts from a fresh context, since Final ends the previous computation.
    Md5Context context;
    context.Update(input.data(), split);
    context.Update(input.data() + split, input.size() - split);
    std::uint8_t pieces[16];
    context.Final(pieces);
    EXPECT_EQ(0, memcmp(whole, pieces, 16)) << "split at " << split;
  }
}

}  // namespace
}  // namespace vornel
