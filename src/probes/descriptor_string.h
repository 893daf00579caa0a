// The serial number string of a storage device descriptor, as drives report it: either the
// characters themselves, or their hexadecimal digits with each pair of bytes exchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vornel {

// Decodes the NUL-terminated string at `offset` of the descriptor bytes. Only bytes inside
// `descriptor` are read: an offset of 0, at or past the end, or a string without a NUL before
// the end gives an empty text.
std::string DecodeDescriptorString(const std::vector<std::uint8_t>& descriptor, std::uint32_t offset, bool exchange);

// Whether the decoded text counts as a serial: its first character, or its twentieth, is an
// ASCII letter or digit.
bool IsDescriptorSerial(const std::string& text);

}  // namespace vornel
