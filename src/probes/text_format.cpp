// Formatting helpers shared by the probes.
#include "probes/text_format.h"

#include <climits>
#include <cstdarg>
#include <cstdio>

namespace vornel {

// Formats printf-style texts of any length, cuts byte data at its first zero, and reads leading
// digits with saturation; the three functions share no state.
std::string FormatText(const char* format, ...) {
  char shortBuffer[128];
  va_list args;
  va_start(args, format);
  va_list copy;
  // The first vsnprintf uses up args, so a second pass needs its own copy.
  va_copy(copy, args);
  const int needed = std::vsnprintf(shortBuffer, sizeof shortBuffer, format, args);
  va_end(args);
  std::string text;
  if (needed < 0) {
    va_end(copy);
    return text;
  }
  if (static_cast<std::size_t>(needed) < sizeof shortBuffer) {
    text.assign(shortBuffer, static_cast<std::size_t>(needed));
  } else {
    // One extra place takes the terminating zero and is cut off afterwards; 128 characters already
    // come here.
    text.resize(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(&text[0], text.size(), format, copy);
    text.resize(static_cast<std::size_t>(needed));
  }
  va_end(copy);
  return text;
}

std::string TextUpToZero(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (const std::uint8_t byte : bytes) {
    if (byte == 0) break;
    text.push_back(static_cast<char>(byte));
  }
  return text;
}

long DecimalAtol(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    // Tested before multiplying, so value cannot overflow: with a 32-bit long, 214748364 accepts a
    // 7 but saturates on an 8.
    if (value > (LONG_MAX - digit) / 10) return negative ? LONG_MIN : LONG_MAX;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

}  // namespace vornel
