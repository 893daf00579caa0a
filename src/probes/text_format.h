// Small formatting helpers shared by the probes: printf-style texts, registry bytes as text,
// and the decimal reading of atol.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vornel {

// printf-style formatting into a text of any length.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The bytes up to the first zero byte (all of them when there is none).
std::string TextUpToZero(const std::vector<std::uint8_t>& bytes);

// What atol gives for the text: optional white space and sign, then the leading digits;
// 0 when there are none. Saturates instead of overflowing.
long DecimalAtol(const std::string& text);

}  // namespace vornel
