// Descriptor serial strings: a hexadecimal reading first, a plain reading when that fails,
// then the pairwise exchange of a hexadecimal result and trimming of both ends.
#include "probes/descriptor_string.h"

#include <cstring>

#include "text/normalize.h"

namespace vornel {
namespace {

bool IsPrintable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }
bool IsAsciiAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The digit value of a character, white space counting as 0; -1 for anything else.
int HexDigit(unsigned char c) {
  if (IsTrimmedSpace(static_cast<char>(c))) return 0;
  if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Each pair of digits one byte; nothing when a character is no digit or a byte is neither
// zero nor printable. A single trailing digit is dropped.
bool ReadHexadecimal(const std::string& string, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < string.size(); i += 2) {
    const int high = HexDigit(static_cast<unsigned char>(string[i]));
    if (high < 0) return false;
    if (i + 1 >= string.size()) break;
    const int low = HexDigit(static_cast<unsigned char>(string[i + 1]));
    if (low < 0) return false;
    const auto byte = static_cast<unsigned char>(high * 16 + low);
    if (byte != 0 && !IsPrintable(byte)) return false;
    out.push_back(static_cast<char>(byte));
  }
  return true;
}

// The string copied while printable; empty when an unprintable character comes first.
std::string ReadPlain(const std::string& string) {
  for (const char c : string) {
    if (!IsPrintable(static_cast<unsigned char>(c))) return std::string();
  }
  return string;
}

// Bytes 0 and 1, 2 and 3, ... exchanged; with an odd count the last byte goes past the
// terminator and is dropped.
void ExchangePairs(std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) std::swap(text[i], text[i + 1]);
  if (text.size() % 2 == 1) text.pop_back();
}

std::string TrimUnlessAllSpace(const std::string& text) {
  const std::string trimmed = TrimWhiteSpace(text);
  return trimmed.empty() ? text : trimmed;
}

}  // namespace

std::string DecodeDescriptorString(const std::vector<std::uint8_t>& descriptor, std::uint32_t offset, bool exchange) {
  if (offset == 0 || offset >= descriptor.size()) return std::string();
  const auto* start = descriptor.data() + offset;
  const auto* end = static_cast<const std::uint8_t*>(std::memchr(start, 0, descriptor.size() - offset));
  if (end == nullptr) return std::string();
  const std::string string(reinterpret_cast<const char*>(start), static_cast<std::size_t>(end - start));

  std::string out;
  const bool hexadecimal = ReadHexadecimal(string, out);
  if (hexadecimal) {
    out.resize(out.find('\0') == std::string::npos ? out.size() : out.find('\0'));
    if (exchange && !out.empty()) ExchangePairs(out);
  } else {
    out = ReadPlain(string);
  }
  return TrimUnlessAllSpace(out);
}

bool IsDescriptorSerial(const std::string& text) {
  if (!text.empty() && IsAsciiAlnum(static_cast<unsigned char>(text[0]))) return true;
  return text.size() >= 20 && IsAsciiAlnum(static_cast<unsigned char>(text[19]));
}

}  // namespace vornel
