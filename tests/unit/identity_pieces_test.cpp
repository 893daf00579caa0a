// The hardware summary's and the machine code's pure pieces: the cleaning of a disk serial,
// the placeholder and digest rules, the assembly of the line, the fallback ingredient and the
// cut of the code. Digests are checked against OpenSSL's MD5.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <string>

#include "identity/machine_code.h"
#include "identity/summary_pieces.h"

namespace vornel {
namespace {

std::string OpenSslDigest(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
  return std::string(reinterpret_cast<const char*>(digest), size);
}

std::string OpenSslHex(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex;
  for (const unsigned char c : OpenSslDigest(text)) {
    hex.push_back(kHex[c >> 4]);
    hex.push_back(kHex[c & 15]);
  }
  return hex;
}

bool NoLeadBytes(unsigned char) { return false; }

TEST(SummaryPieces, DiskSerialIsTrimmedThenReplacedThenNormalized) {
  const struct {
    std::string in;
    std::string out;
  } kCases[] = {
      {"WD-WCAV12345678", "WD-WCAV12345678"},
      {"  WD-WCAV12345678\t\r\n\v\f ", "WD-WCAV12345678"},
      {" AB=CD ", "AB\xA3\xBD" "CD"},
      {"==", "\xA3\xBD\xA3\xBD"},
      // Only the six ASCII white-space bytes are trimmed: 0xA0 stays.
      {"\xA0" "AB\xA0", "\xA0" "AB\xA0"},
      {"   ", ""},
      // A space in the second place once trimmed: the pairs are exchanged.
      {"  A BCDEFG  ", " ACBEDGF"},
      // The replacement comes before the normalization: "= BC" has a space in the second
      // place, its replaced form has not, so no pair is exchanged.
      {"= BC", "\xA3\xBD" " BC"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(CleanDiskSerial(c.in, NoLeadBytes), c.out) << c.in;
  }
}

TEST(SummaryPieces, BiosPieceIsAlwaysADigest) {
  EXPECT_EQ(BiosPiece("BIOS-SN-1"), OpenSslHex("BIOS-SN-1"));
  EXPECT_EQ(BiosPiece(std::string(30, '0')), OpenSslHex(std::string(30, '0')));
  EXPECT_EQ(BiosPiece(""), OpenSslHex("LimitsOfAuthority"));
  // Not trimmed: the serial is digested as the source gave it.
  EXPECT_EQ(BiosPiece(" SN "), OpenSslHex(" SN "));
}

TEST(SummaryPieces, DiskPieceTellsItsTwoFailuresApart) {
  EXPECT_EQ(DiskPiece(false, "00000000", NoLeadBytes), "LimitsOfAuthority");
  EXPECT_EQ(DiskPiece(true, " \t ", NoLeadBytes), OpenSslHex("LimitsOfAuthority"));
  EXPECT_EQ(DiskPiece(true, "00000000", NoLeadBytes), OpenSslHex("00000000"));
  EXPECT_EQ(DiskPiece(true, " S=1 ", NoLeadBytes), OpenSslHex("S\xA3\xBD" "1"));
  EXPECT_NE(DiskPiece(true, "S=1", NoLeadBytes), OpenSslHex("S=1"));
}

TEST(SummaryPieces, PlainPiecesAreTrimmedAndNeverEmpty) {
  EXPECT_EQ(PlainPiece(" 00:1A:2B:3C:4D:5E\n"), "00:1A:2B:3C:4D:5E");
  EXPECT_EQ(PlainPiece(""), "LimitsOfAuthority");
  EXPECT_EQ(PlainPiece(" \t\r\n"), "LimitsOfAuthority");
  EXPECT_EQ(PlainPiece("C,NTFS,465"), "C,NTFS,465");
}

TEST(SummaryPieces, FormatFillsTheSixPiecesInOrder) {
  const std::string format = "BIOS:%s,HDD:%s,MAC:%s,PI:%s,VOL:%s,VOLNAME:%s";
  SummaryPieces pieces{"B", "H", "M", "C,NTFS,1", "00abcdef", "Label %s, 100%"};
  EXPECT_EQ(FormatSummary(format, pieces), "BIOS:B,HDD:H,MAC:M,PI:C,NTFS,1,VOL:00abcdef,VOLNAME:Label %s, 100%");
  // A piece ends at a zero byte, as "%s" reads it.
  pieces.volumeLabel = std::string("AB\0CD", 5);
  EXPECT_EQ(FormatSummary(format, pieces), "BIOS:B,HDD:H,MAC:M,PI:C,NTFS,1,VOL:00abcdef,VOLNAME:AB");
}

TEST(MachineCode, FallbackIngredientPrintsTheSerialSigned) {
  const struct {
    std::uint32_t serial;
    const char* text;
  } kCases[] = {
      {0, "0-CPU"},
      {0x00ABCDEF, "11259375-CPU"},
      {0x7FFFFFFF, "2147483647-CPU"},
      {0x80000000, "-2147483648-CPU"},
      {0xFFFFFFFF, "-1-CPU"},
  };
  for (const auto& c : kCases) EXPECT_EQ(FallbackMachineIngredient(c.serial, "CPU"), c.text);
  EXPECT_EQ(FallbackMachineIngredient(1, ""), "1-");
}

TEST(MachineCode, CodeEndsBeforeTheDigestsFirstZeroByte) {
  for (int k = 0; k <= 16; ++k) {
    std::uint8_t area[48] = {};
    for (int i = 0; i < 16; ++i) area[i] = static_cast<std::uint8_t>(0xF0 + i);
    if (k < 16) area[k] = 0;
    if (k + 1 < 16) area[k + 1] = 0x01;  // bytes after the first zero are never taken
    const std::string code = MachineCodeText(area, 16);
    EXPECT_EQ(code.size(), static_cast<std::size_t>(k)) << "zero at " << k;
    EXPECT_EQ(code, std::string(reinterpret_cast<const char*>(area), static_cast<std::size_t>(k)));
  }
  // Never more than the length asked for, even when no zero byte comes first.
  std::uint8_t full[48] = {};
  for (int i = 0; i < 20; ++i) full[i] = 0x41;
  EXPECT_EQ(MachineCodeText(full, 16), std::string(16, 'A'));
  EXPECT_EQ(MachineCodeText(full, 0), "");
}

TEST(MachineCode, CodeOfRealDigestsMatchesOpenSsl) {
  // Ingredients whose digests have their first zero byte at 0, 1, 7, 8 and 15, and none.
  const struct {
    const char* ingredient;
    std::size_t length;
  } kCases[] = {
      {"BIOS-SN-42", 0}, {"BIOS-SN-78", 1},   {"BIOS-SN-105", 7},
      {"BIOS-SN-1", 8},  {"BIOS-SN-170", 15}, {"BIOS-SN-0", 16},
  };
  for (const auto& c : kCases) {
    const std::string digest = OpenSslDigest(c.ingredient);
    std::uint8_t area[48] = {};
    for (std::size_t i = 0; i < 16; ++i) area[i] = static_cast<std::uint8_t>(digest[i]);
    const std::string code = MachineCodeText(area, 16);
    EXPECT_EQ(code.size(), c.length) << c.ingredient;
    EXPECT_EQ(code, digest.substr(0, c.length)) << c.ingredient;
  }
}

}  // namespace
}  // namespace vornel
