// The ATA IDENTIFY record (IDENTIFY DEVICE 0xEC, IDENTIFY PACKET DEVICE 0xA1) and the texts
// the drive identification reads from it: serial number, firmware revision, model number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vornel {

// 256 words, one a 32-bit element with the upper half zero.
using IdentifyRecord = std::array<std::uint32_t, 256>;

constexpr std::size_t kIdentifyRecordBytes = 512;
constexpr int kSerialFirstWord = 10, kSerialLastWord = 19;
constexpr int kRevisionFirstWord = 23, kRevisionLastWord = 26;
constexpr int kModelFirstWord = 27, kModelLastWord = 46;

// The record from the 512 little-endian bytes at `bytes`; bytes past `size` read as zero.
IdentifyRecord IdentifyRecordFromBytes(const std::uint8_t* bytes, std::size_t size);

// Words `first` to `last` as text, the high byte of each word first, ended by the first zero
// byte; trailing spaces removed except the first character.
std::string IdentifyWordsToText(const IdentifyRecord& record, int first, int last);

}  // namespace vornel
