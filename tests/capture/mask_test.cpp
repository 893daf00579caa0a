// The masking rules: stand-ins of the same shape, stable under one key, different under
// another, and the values that carry no identity left as they are.
#include <gtest/gtest.h>

#include "inspect/mask.h"

namespace vornel::inspect {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::vector<std::uint8_t> Key(std::uint8_t seed) {
  std::vector<std::uint8_t> key(32);
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(seed + i);
  return key;
}

// Same length; digits, upper and lower case letters where they were; the rest unchanged.
void ExpectSameShape(const std::string& original, const std::string& masked) {
  ASSERT_EQ(original.size(), masked.size()) << original << " -> " << masked;
  for (std::size_t i = 0; i < original.size(); ++i) {
    const char a = original[i], b = masked[i];
    if (IsDigit(a)) {
      EXPECT_TRUE(IsDigit(b)) << original << " -> " << masked;
    } else if (IsUpper(a)) {
      EXPECT_TRUE(IsUpper(b)) << original << " -> " << masked;
    } else if (IsLower(a)) {
      EXPECT_TRUE(IsLower(b)) << original << " -> " << masked;
    } else {
      EXPECT_EQ(a, b) << original << " -> " << masked;
    }
  }
}

TEST(MaskText, KeepsShapeAndChangesValue) {
  const Masker masker(Key(1));
  for (const std::string serial : {"WD-WCAV12345678", "  S3Z9NB0K123456 ", "0", "a", "CZC1234XYZ", "ABCDEF0123"}) {
    const std::string masked = masker.Text(serial, "serial");
    ExpectSameShape(serial, masked);
    EXPECT_NE(serial, masked);
    EXPECT_EQ(masked, masker.Text(serial, "serial")) << "the same key gives the same stand-in";
    // Another key gives another stand-in (a one-character value may meet its own by chance).
    if (serial.size() >= 4) {
      EXPECT_NE(masked, Masker(Key(2)).Text(serial, "serial"));
    }
  }
}

TEST(MaskText, HexStaysHex) {
  const Masker masker(Key(1));
  const std::string masked = masker.Text("fe80:1c2d:abcd", "ipv6");
  ExpectSameShape("fe80:1c2d:abcd", masked);
  for (const char c : masked) EXPECT_TRUE(IsHexDigit(c) || c == ':') << masked;
}

TEST(MaskSerial, HexSpelledSerialIsMaskedAsItsCharacters) {
  const Masker masker(Key(3));
  // "WD-WCAV1" spelled in hex digit pairs.
  const std::string hex = "57442d5743415631";
  const std::string masked = masker.Serial(hex);
  ASSERT_EQ(hex.size(), masked.size());
  std::string decoded;
  for (std::size_t i = 0; i < masked.size(); i += 2) decoded += static_cast<char>(std::stoi(masked.substr(i, 2), nullptr, 16));
  ExpectSameShape("WD-WCAV1", decoded);
  EXPECT_NE("WD-WCAV1", decoded);
}

TEST(MaskMac, KeepsSpecialAddressesAndFlagBits) {
  const Masker masker(Key(4));
  const struct {
    Bytes address;
    bool kept;
  } kCases[] = {
      {{0, 0, 0, 0, 0, 0}, true},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true},
      {{}, true},
      {{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, false},
      {{0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, false},  // group and local bits set
  };
  for (const auto& c : kCases) {
    const Bytes masked = masker.Mac(c.address);
    ASSERT_EQ(masked.size(), c.address.size());
    if (c.kept) {
      EXPECT_EQ(masked, c.address);
    } else {
      EXPECT_NE(masked, c.address);
      EXPECT_EQ(masked[0] & 3, c.address[0] & 3);
    }
  }
}

TEST(MaskMac, InTextTheSameAddressGetsTheSameStandInInEveryForm) {
  const Masker masker(Key(5));
  const Bytes masked = masker.Mac({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
  char colon[18], hyphenLower[18];
  std::snprintf(colon, sizeof colon, "%02X:%02X:%02X:%02X:%02X:%02X", masked[0], masked[1], masked[2], masked[3], masked[4], masked[5]);
  std::snprintf(hyphenLower, sizeof hyphenLower, "%02x-%02x-%02x-%02x-%02x-%02x", masked[0], masked[1], masked[2], masked[3],
                masked[4], masked[5]);
  EXPECT_EQ(masker.MacsInText("where macaddress = '00:1A:2B:3C:4D:5E'"), std::string("where macaddress = '") + colon + "'");
  EXPECT_EQ(masker.MacsInText("a;00-1a-2b-3c-4d-5e;"), std::string("a;") + hyphenLower + ";");
  EXPECT_EQ(masker.MacsInText("no address 00:1A:2B here"), "no address 00:1A:2B here");
}

TEST(MaskAddress, KeepsFirstNumberDigitCountsAndSpecialAddresses) {
  const Masker masker(Key(6));
  const struct {
    const char* text;
    bool kept;
  } kCases[] = {
      {"192.168.1.20", false}, {"10.0.0.5", false}, {"202.96.1.1", false},
      {"127.0.0.1", true},     {"0.0.0.0", true},   {"255.255.255.255", true},
  };
  for (const auto& c : kCases) {
    const std::string masked = masker.AddressesInText(c.text);
    if (c.kept) {
      EXPECT_EQ(masked, c.text);
      continue;
    }
    ExpectSameShape(c.text, masked);
    EXPECT_NE(masked, c.text);
    const std::string original(c.text);
    EXPECT_EQ(masked.substr(0, masked.find('.')), original.substr(0, original.find('.')));
    // Every number stays a number a dotted address can hold.
    std::size_t start = 0;
    for (int part = 0; part < 4; ++part) {
      const std::size_t end = masked.find('.', start);
      EXPECT_LE(std::stoi(masked.substr(start, end - start)), 255) << masked;
      start = end + 1;
    }
  }
  EXPECT_EQ(masker.AddressesInText("192.168.1.20"), masker.AddressesInText("192.168.1.20"));
  EXPECT_NE(masker.AddressesInText("1.2.3.4.5"), "") << "not an address: left alone";
  EXPECT_EQ(masker.AddressesInText("1.2.3.4.5"), "1.2.3.4.5");
}

}  // namespace
}  // namespace vornel::inspect
