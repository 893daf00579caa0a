// The rule by which a result text is copied into a caller's buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vornel/vornel.h"

namespace vornel {

// Clears `size` bytes of `buffer`, copies as much of `text` as fits and returns the full
// length. A null buffer, a size of 0 or a negative size is the size-query form: nothing is
// written.
// Takes a view so that a constant (the placeholder) can be copied out without allocating.
std::int32_t TransferResult(std::string_view text, char* buffer, std::int32_t size);

// Copies all bytes of each text, unterminated and without clearing, into its buffer, never
// more than VORNEL_HARDWARE_TEXT_MAX bytes; writes nothing at all when any of the three
// buffers is null. Returns the bytes each buffer gets (or would get).
HardwareTextLengths TransferHardwareTexts(std::string_view summary, std::string_view hdd, std::string_view mac,
                                          char* summaryBuffer, char* hddBuffer, char* macBuffer);

// A text's length as the exports report it.
std::int32_t TextLength(std::string_view text);

}  // namespace vornel
