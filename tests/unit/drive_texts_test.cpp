// The pure pieces of the drive identification: identify words to text, the descriptor serial
// string, the serial tests and the cleaning of a drive's serial, as tables of cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probes/descriptor_string.h"
#include "probes/disk_serial.h"
#include "probes/identify_record.h"
#include "probes/drive_requests.h"

namespace vornel {
namespace {

// A record whose words 10 to 19 carry `characters` (two a word, the first in the high byte);
// shorter texts leave the remaining words zero.
IdentifyRecord SerialRecord(const std::string& characters) {
  IdentifyRecord record{};
  for (std::size_t i = 0; i < characters.size() && i < 20; ++i) {
    const std::uint32_t byte = static_cast<unsigned char>(characters[i]);
    record[10 + i / 2] |= (i % 2 == 0) ? byte << 8 : byte;
  }
  return record;
}

TEST(IdentifyWordsToTextTest, SerialWords) {
  const struct {
    std::string words;  // the 20 characters of words 10-19 (shorter: zero after them)
    std::string text;
  } cases[] = {
      {"WD-WCAV12345678     ", "WD-WCAV12345678"},                   // trailing spaces dropped
      {"   S3Z9NB0K1234     ", "   S3Z9NB0K1234"},                   // leading spaces stay
      {"                    ", " "},                                 // spaces only: the first stays
      {"ABCDEFGHIJ0123456789", "ABCDEFGHIJ0123456789"},               // all twenty characters
      {std::string("AB\0CD      ", 11), "AB"},                        // a zero byte ends the text
      {std::string("\0BCD", 4), ""},                                  // ... even the first
      {"A B  ", "A B"},                                               // inner spaces stay
      {"X", "X"},                                                     // the high byte of word 10 alone
      {std::string("\xA3\xBD\x7F\x01", 4), "\xA3\xBD\x7F\x01"},      // bytes are not filtered
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IdentifyWordsToText(SerialRecord(c.words), kSerialFirstWord, kSerialLastWord), c.text) << c.words;
  }
}

TEST(IdentifyWordsToTextTest, FieldsAndRanges) {
  std::vector<std::uint8_t> bytes(512, 0);
  const std::string model = "EXAMPLE DISK                            ";  // words 27-46, drive order
  for (std::size_t i = 0; i < 40; ++i) bytes[54 + (i ^ 1)] = static_cast<std::uint8_t>(model[i]);
  bytes[46] = '1';  // word 23: "01" (high byte '0' at 47)
  bytes[47] = '0';
  const IdentifyRecord record = IdentifyRecordFromBytes(bytes.data(), bytes.size());
  EXPECT_EQ(IdentifyWordsToText(record, kModelFirstWord, kModelLastWord), "EXAMPLE DISK");
  EXPECT_EQ(IdentifyWordsToText(record, kRevisionFirstWord, kRevisionLastWord), "01");
  EXPECT_EQ(IdentifyWordsToText(record, 0, 300), "");  // outside the record: nothing
  EXPECT_EQ(IdentifyWordsToText(record, -1, 3), "");
  // A record from fewer than 512 bytes reads the missing bytes as zero.
  const IdentifyRecord shortRecord = IdentifyRecordFromBytes(bytes.data(), 55);
  EXPECT_EQ(shortRecord[27], static_cast<std::uint32_t>('X'));  // byte 55, its high byte, is missing
  EXPECT_EQ(shortRecord[28], 0u);
}

// A descriptor buffer as the request returns it: 40 fixed bytes, the string at `offset`.
std::vector<std::uint8_t> Descriptor(const std::string& string, std::uint32_t offset = 40, std::size_t size = 200) {
  std::vector<std::uint8_t> bytes(size, 0);
  for (std::size_t i = 0; i < string.size() && offset + i < size; ++i) bytes[offset + i] = static_cast<std::uint8_t>(string[i]);
  return bytes;
}

TEST(DecodeDescriptorStringTest, Readings) {
  const struct {
    std::string string;
    bool exchange;
    std::string text;
  } cases[] = {
      {"3132333435363738", true, "21436587"},       // hexadecimal pairs, exchanged
      {"3132333435363738", false, "12345678"},      // the flag off: not exchanged
      {"3132333435", true, "2143"},                 // odd count: the last byte dropped
      {"3132333", true, "21"},                      // a single trailing digit dropped
      {"6a6B", true, "kj"},                         // either case
      {"  31", true, ""},                           // white space is the digit 0: a zero byte first ends it
      {"3120203220", true, "12"},                   // "1  2 " exchanged to " 12 " (odd: last dropped), trimmed
      {"2020", true, "  "},                         // a result of white space only stays as it is
      {"  WD-WCAV123  ", true, "WD-WCAV123"},       // plain, trimmed, not exchanged
      {"WD WCAV", true, "WD WCAV"},
      {"0131", true, "0131"},                       // 0x01 unprintable: read plainly
      {"7F41", true, "7F41"},                       // 0x7F unprintable too
      {"AB\x01" "CD", true, ""},                   // an unprintable character: empty
      {"3132\xB3", true, ""},                      // so is a byte above 0x7E
      {"\t", true, ""},                            // a lone white space is one digit, dropped
      {"   ", true, ""},                            // spaces read as hexadecimal zeros: empty
      {"", true, ""},
      {"G1", true, "G1"},                           // 'G' is no digit: plain
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeDescriptorString(Descriptor(c.string), 40, c.exchange), c.text) << c.string;
  }
}

TEST(DecodeDescriptorStringTest, OnlyTheReturnedBytesAreRead) {
  const struct {
    std::vector<std::uint8_t> descriptor;
    std::uint32_t offset;
    std::string text;
  } cases[] = {
      {Descriptor("WD-1"), 0, ""},                          // offset 0: no serial
      {Descriptor("WD-1"), 40, "WD-1"},
      {Descriptor("WD-1", 196, 200), 196, ""},              // "WD-1" fills the last bytes: no NUL before the end
      {Descriptor("WD-", 196, 200), 196, "WD-"},            // its NUL is the last byte
      {Descriptor("WD-1", 40, 200), 200, ""},               // at the end
      {Descriptor("WD-1", 40, 200), 0xFFFFFFFFu, ""},       // far past it
      {Descriptor("WD-1", 40, 200), 0x80000000u, ""},       // a "negative" offset
      {{}, 1, ""},                                          // no bytes at all
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeDescriptorString(c.descriptor, c.offset, true), c.text) << c.offset;
  }
}

TEST(DecodeDescriptorStringTest, SerialRule) {
  const struct {
    const char* text;
    bool serial;
  } cases[] = {
      {"WD-1", true},  {"1", true},   {"-ABC", false}, {"", false}, {" 1", false},
      {"-ABCDEFGHIJKLMNOPQRS", true},   // twentieth character a letter
      {"-ABCDEFGHIJKLMNOPQR-", false},  // twentieth character punctuation
      {"-ABCDEFGHIJKLMNOPQR9XYZ", true},
      {"\xC4" "BC", false},             // letters outside ASCII do not count
  };
  for (const auto& c : cases) EXPECT_EQ(IsDescriptorSerial(c.text), c.serial) << c.text;
}

TEST(DriveSerialCleaningTest, TrimThenFullWidthEquals) {
  const struct {
    const char* serial;
    const char* cleaned;
  } cases[] = {
      {"  WD-1  ", "WD-1"}, {"A=B", "A\xA3\xBD" "B"}, {" == ", "\xA3\xBD\xA3\xBD"}, {" ", ""}, {"", ""},
      {"\tX\r\n", "X"},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanDriveSerial(c.serial), c.cleaned) << c.serial;
}

TEST(DriveRequestsTest, BlocksByteForByte) {
  SmartCommandBlock block{};
  FillIdentifyCommand(block, kIdentifyDeviceCommand, 0);
  const std::vector<std::uint8_t> even(block.begin(), block.begin() + 12);
  EXPECT_EQ(even, (std::vector<std::uint8_t>{0x00, 0x02, 0, 0, 0, 1, 1, 0, 0, 0xA0, 0xEC, 0}));
  FillIdentifyCommand(block, kIdentifyPacketDeviceCommand, 3);
  EXPECT_EQ(block[9], 0xB0);  // odd drive number
  EXPECT_EQ(block[10], 0xA1);
  EXPECT_EQ(block[12], 3);

  const std::vector<std::uint8_t> miniport = MiniportIdentifyRequest(1);
  ASSERT_EQ(miniport.size(), 560u);
  EXPECT_EQ(std::string(miniport.begin() + 4, miniport.begin() + 12), "SCSIDISK");
  EXPECT_EQ(miniport[0], 28);
  EXPECT_EQ(miniport[12] | miniport[13] << 8, 10000);
  EXPECT_EQ(miniport[24] | miniport[25] << 8, 532);
  EXPECT_EQ(miniport[38], 0xEC);
  EXPECT_EQ(miniport[40], 1);
  EXPECT_EQ(StoragePropertyQuery(), std::vector<std::uint8_t>(12, 0));

  EXPECT_EQ(VersionDeviceMap({}), 0);
  EXPECT_EQ(VersionDeviceMap({1, 1, 0, 0x11}), 0x11);
  EXPECT_EQ(DescriptorSerialOffset(std::vector<std::uint8_t>(27, 0xFF)), 0u);  // too short for the field
  std::vector<std::uint8_t> descriptor(40, 0);
  descriptor[24] = 0x34;
  descriptor[25] = 0x12;
  EXPECT_EQ(DescriptorSerialOffset(descriptor), 0x1234u);
  EXPECT_EQ(RecordAt(descriptor, 100), IdentifyRecord{});  // an offset past the answer
}

}  // namespace
}  // namespace vornel
