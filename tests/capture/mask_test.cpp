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

TEST(MaskNames, CaseFoldedPartsKeepOneStandInAndTheirShape) {
  const Masker masker(Key(7));
  const std::string host = masker.HostName("alice-desktop.corp.example");
  ExpectSameShape("alice-desktop.corp.example", host);
  // The computer name is the host name's first part upper-cased: its stand-in is too.
  std::string computer = masker.HostName("ALICE-DESKTOP");
  for (char& c : computer) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  EXPECT_EQ(host.substr(0, host.find('.')), computer);
  EXPECT_NE(host.substr(0, 13), "alice-desktop");

  const std::string path = masker.Path("C:\\Users\\alice\\AppData\\");
  ExpectSameShape("C:\\Users\\alice\\AppData\\", path);
  EXPECT_EQ(path.substr(0, 3), "C:\\") << "the drive stays";
  EXPECT_EQ(masker.Path("C:\\USERS\\ALICE\\"), [&] {
    std::string upper = path.substr(0, 15);
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return upper;
  }()) << "a folder spelled in another case keeps its stand-in";
  EXPECT_EQ(masker.Path("/home/alice/bin").substr(0, 1), "/");
}

TEST(MaskNames, AdapterNamesMaskGuidsAndMacsAndKeepTheNetworkClass) {
  const Masker masker(Key(8));
  const std::string classKey = "System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
  EXPECT_EQ(masker.AdapterName(classKey), classKey);
  const std::string guid = "{9A8B7C6D-1E2F-4A5B-8C9D-0E1F2A3B4C5D}";
  const std::string masked = masker.AdapterName(guid);
  ASSERT_EQ(masked.size(), guid.size());
  EXPECT_NE(masked, guid);
  for (std::size_t i = 0; i < guid.size(); ++i) {
    if (IsHexDigit(guid[i])) {
      EXPECT_TRUE(IsHexDigit(masked[i]) && !IsLower(masked[i])) << masked;
    } else {
      EXPECT_EQ(guid[i], masked[i]) << masked;
    }
  }
  // The same name in the registry key and the adapter table, whatever its case.
  std::string lower = guid;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  std::string maskedLower = masked;
  for (char& c : maskedLower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  EXPECT_EQ(masker.AdapterName(lower), maskedLower);
  // A MAC in a Linux interface name gets the stand-in its address gets.
  const Bytes mac = masker.Mac({0x8C, 0xAE, 0x4C, 0xF0, 0x12, 0x34});
  char expected[32];
  std::snprintf(expected, sizeof expected, "enx%02x%02x%02x%02x%02x%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  EXPECT_EQ(masker.AdapterName("enx8cae4cf01234"), expected);
  EXPECT_EQ(masker.AdapterName("eth0"), "eth0");
  EXPECT_EQ(masker.AdapterName("Connection"), "Connection");
}

// An identify record: text fields where they were, the model's zero second byte kept (the
// miniport identify skips a target without a model), every other word changed but zero, and
// a signed integrity word whose checksum holds again.
TEST(MaskMachine, IdentifyRecordKeepsItsLayoutAndIntegrity) {
  CapturedIdentify identify;
  auto& w = identify.words;
  w[0] = 0x0040;
  w[10] = ('W' << 8) | 'D';
  w[27] = ('E' << 8) | 0;  // a model whose second byte is zero
  w[60] = 0x6DB0;
  w[108] = 0x5000;
  w[109] = 0xC500;
  w[110] = 0xA1B2;
  w[111] = 0xC3D4;
  unsigned sum = 0xA5;
  for (int i = 0; i < 255; ++i) sum += (w[i] & 0xFF) + (w[i] >> 8);
  w[255] = static_cast<std::uint16_t>(((0x100 - (sum & 0xFF)) & 0xFF) << 8 | 0xA5);
  CapturedMachine machine;
  machine.devices.push_back(CapturedDevice{});
  machine.devices.back().identify = identify;
  Masker(Key(9)).Apply(machine);
  const auto& m = machine.devices.back().identify->words;
  EXPECT_TRUE(IsUpper(static_cast<char>(m[10] >> 8)) && IsUpper(static_cast<char>(m[10] & 0xFF)));
  EXPECT_TRUE(IsUpper(static_cast<char>(m[27] >> 8)));
  EXPECT_EQ(m[27] & 0xFF, 0);
  for (const int word : {0, 60, 108, 109, 110, 111}) EXPECT_NE(m[word], w[word]) << "word " << word;
  EXPECT_EQ(m[200], 0);
  EXPECT_EQ(m[255] & 0xFF, 0xA5);
  unsigned check = 0;
  for (const auto word : m) check += (word & 0xFF) + (word >> 8);
  EXPECT_EQ(check % 256, 0u);
}

// The firmware area: the signature and the serial's place stay what the search reads; the
// serial is masked there, and so is every other byte but zeros, a second copy of it included.
TEST(MaskMachine, FirmwareAreaKeepsSignaturesAndMasksEverythingElse) {
  const std::string signature = "Award Modular BIOS";
  Bytes area(0x10000, 0);
  auto put = [&](std::size_t at, const std::string& text) { std::copy(text.begin(), text.end(), area.begin() + static_cast<std::ptrdiff_t>(at)); };
  put(0xE000, signature + " v6.00PG");
  put(0xEC71, "SN-998877");
  put(0x8000, "copy SN-998877");
  area[0x5000] = 0x01;
  area[0x5001] = 0xC3;
  CapturedMachine machine;
  machine.views.emplace_back(0xF0000, area);
  Masker(Key(10)).Apply(machine);
  ASSERT_EQ(machine.views.size(), 1u);
  const std::string masked(machine.views[0].second.begin(), machine.views[0].second.end());
  EXPECT_EQ(masked.substr(0xE000, signature.size()), signature);
  const std::string serial = masked.substr(0xEC71, 9);
  ExpectSameShape("SN-998877", serial);
  EXPECT_NE(serial, "SN-998877");
  EXPECT_EQ(masked[0xEC71 + 9], '\0');
  EXPECT_EQ(masked.find("998877"), std::string::npos);
  EXPECT_EQ(masked.find("v6.00PG"), std::string::npos);
  EXPECT_NE(masked[0x5000], '\x01');
  EXPECT_TRUE(masked[0x5000] >= 0x01 && masked[0x5000] < 0x20);
  EXPECT_TRUE(static_cast<std::uint8_t>(masked[0x5001]) >= 0x7F);
}

}  // namespace
}  // namespace vornel::inspect
