// ASCII letter case and character classes, for every text the library compares, classifies or
// parses: registry paths, resource and module names, drive letters, computer names, file-system
// types, MAC addresses, instance ids, configuration keys and the numbers a backend reads. These
// helpers look only at the byte values 'A'-'Z', 'a'-'z', '0'-'9' and the six white-space bytes,
// so the answers are the same whatever locale the host process has set (a Turkish dotless i, or
// a no-break space of an 8-bit code page, never changes a comparison or a trim).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vornel {

inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string UpperAscii(std::string text) {
  for (char& c : text) c = UpperAscii(c);
  return text;
}

// Whether two names are equal when ASCII letters are compared without their case.
inline bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

// Whether `text` begins with `upperPrefix` (written in upper case) when ASCII letters are
// compared without their case.
inline bool BeginsIgnoringCase(const std::string& text, const char* upperPrefix) {
  std::size_t i = 0;
  for (; upperPrefix[i] != '\0'; ++i) {
    if (i >= text.size() || UpperAscii(text[i]) != upperPrefix[i]) return false;
  }
  return true;
}

inline bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

inline bool IsAsciiHexDigit(char c) {
  return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Space, tab, line feed, vertical tab, form feed, carriage return: the "C" locale's set.
inline bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The text without the ASCII white space at its end (a sysfs value's line feed).
inline std::string TrimAsciiSpaceEnd(std::string text) {
  while (!text.empty() && IsAsciiSpace(text.back())) text.pop_back();
  return text;
}

// The value of an ASCII hexadecimal digit, -1 for any other byte.
inline int AsciiHexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The decimal number of the ASCII digits starting at `from`; `end` is set past the last
// digit. nullopt when there is no digit there or the number does not fit 32 bits.
inline std::optional<std::uint32_t> ParseAsciiDecimal(const std::string& text, std::size_t from, std::size_t& end) {
  std::uint64_t value = 0;
  end = from;
  while (end < text.size() && IsAsciiDigit(text[end])) {
    value = value * 10 + static_cast<std::uint64_t>(text[end] - '0');
    if (value > 0xFFFFFFFFu) return std::nullopt;
    ++end;
  }
  if (end == from) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// The whole text as a decimal number of ASCII digits; nullopt for anything else.
inline std::optional<std::uint32_t> ParseAsciiDecimal(const std::string& text) {
  std::size_t end = 0;
  const auto value = ParseAsciiDecimal(text, 0, end);
  if (!value || end != text.size()) return std::nullopt;
  return value;
}

// The fields of a line separated by ASCII white space.
inline std::vector<std::string> SplitAsciiFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsAsciiSpace(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !IsAsciiSpace(line[i])) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

}  // namespace vornel
