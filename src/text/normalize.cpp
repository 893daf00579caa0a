// Serial normalization: the forward pair test and exchange, and the same counted from the end.
#include "text/normalize.h"

#include "platform/platform.h"

namespace vornel {

// Repairs serial texts by exchanging the bytes of each pair, first counted from the front, then
// from the end. The end variant reverses the text, runs the forward exchange and reverses back, so
// both share one test. Overloads without a lead-byte test use this function.
bool SystemLeadByte(unsigned char byte) { return platform::Current().kernel.IsDBCSLeadByte(byte); }

namespace {

// Reverses the characters of the text; a two-byte character keeps its two bytes in order.
std::string ReverseCharacters(const std::string& text, LeadByteTest isLeadByte) {
  std::string reversed(text.size(), '\0');
  std::size_t out = text.size();
  for (std::size_t i = 0; i < text.size();) {
    // A lead byte in last place has no partner and counts as one byte, which keeps the copy inside
    // the text.
    const std::size_t width =
        (isLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
    out -= width;
    reversed.replace(out, width, text, i, width);
    i += width;
  }
  return reversed;
}

}  // namespace

bool IsTrimmedSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string TrimWhiteSpace(const std::string& text) {
  std::size_t first = 0;
  while (first < text.size() && IsTrimmedSpace(text[first])) ++first;
  std::size_t last = text.size();
  while (last > first && IsTrimmedSpace(text[last - 1])) --last;
  return text.substr(first, last - first);
}

bool UnswapPairs(std::string& text) {
  const std::string trimmed = TrimWhiteSpace(text);
  // Without the space, text stays as it was, untrimmed.
  if (trimmed.size() < 2 || trimmed[1] != ' ') return false;
  std::string exchanged = trimmed;
  // "1 32" becomes " 123"; an odd last character stays put.
  for (std::size_t i = 0; i + 1 < exchanged.size(); i += 2) {
    exchanged[i] = trimmed[i + 1];
    exchanged[i + 1] = trimmed[i];
  }
  text = std::move(exchanged);
  return true;
}

bool UnswapPairsFromEnd(std::string& text, LeadByteTest isLeadByte) {
  std::string reversed = ReverseCharacters(text, isLeadByte);
  // "21 3" reversed is "3 12", exchanged " 321", and reversed again "123 ".
  const bool changed = UnswapPairs(reversed);
  text = ReverseCharacters(reversed, isLeadByte);
  return changed;
}

bool UnswapPairsFromEnd(std::string& text) { return UnswapPairsFromEnd(text, SystemLeadByte); }

bool NormalizeSerialText(std::string& text, LeadByteTest isLeadByte) {
  // This result is dropped, so "1 32" is changed here yet the call returns false.
  UnswapPairs(text);
  return UnswapPairsFromEnd(text, isLeadByte);
}

bool NormalizeSerialText(std::string& text) { return NormalizeSerialText(text, SystemLeadByte); }

}  // namespace vornel
