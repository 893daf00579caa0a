// Identify record texts: two characters a word, high byte first, trailing spaces dropped.
#include "probes/identify_record.h"

namespace vornel {

IdentifyRecord IdentifyRecordFromBytes(const std::uint8_t* bytes, std::size_t size) {
  IdentifyRecord record{};
  for (std::size_t word = 0; word < record.size(); ++word) {
    const std::size_t low = 2 * word, high = 2 * word + 1;
    const std::uint32_t lowByte = low < size ? bytes[low] : 0;
    const std::uint32_t highByte = high < size ? bytes[high] : 0;
    // Bytes 0x44 0x57 become the word 0x5744, which IdentifyWordsToText, taking the high byte
    // first, reads as "WD".
    record[word] = lowByte | (highByte << 8);
  }
  return record;
}

std::string IdentifyWordsToText(const IdentifyRecord& record, int first, int last) {
  std::string text;
  // A range outside the record gives an empty text, and so does one whose first word lies after
  // its last.
  if (first < 0 || last >= static_cast<int>(record.size())) return text;
  for (int word = first; word <= last; ++word) {
    text.push_back(static_cast<char>((record[static_cast<std::size_t>(word)] >> 8) & 0xFF));
    text.push_back(static_cast<char>(record[static_cast<std::size_t>(word)] & 0xFF));
  }
  // The cut comes before the trimming, so spaces in front of the zero byte are dropped too. A
  // field of spaces alone ends as one space, not as an empty text.
  const std::size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  while (text.size() > 1 && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace vornel
