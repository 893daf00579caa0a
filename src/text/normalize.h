// Serial normalization: repairs texts whose characters stand with the two bytes of every pair
// exchanged, recognised by a space in the second position (or second from the end) once white
// space is trimmed.
#pragma once

#include <string>

namespace vornel {

// Whether a byte leads a two-byte character of the system code page.
using LeadByteTest = bool (*)(unsigned char byte);
// The test of the system code page, asked of the platform.
bool SystemLeadByte(unsigned char byte);

bool UnswapPairs(std::string& text);
// The same test and exchange counted from the end; two-byte characters keep their order.
bool UnswapPairsFromEnd(std::string& text, LeadByteTest isLeadByte);
bool UnswapPairsFromEnd(std::string& text);  // with the system code page
// UnswapPairs, then UnswapPairsFromEnd on its result; returns the second result.
bool NormalizeSerialText(std::string& text, LeadByteTest isLeadByte);
bool NormalizeSerialText(std::string& text);  // with the system code page

// Space, tab, line feed, vertical tab, form feed and carriage return.
bool IsTrimmedSpace(char c);
std::string TrimWhiteSpace(const std::string& text);

}  // namespace vornel
