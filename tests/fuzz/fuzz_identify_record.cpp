// Fuzz target: identify records from arbitrary bytes (any length) and word ranges. Each text
// is checked against a plain model: the characters high byte first, cut at the first zero,
// trailing spaces dropped but never the first character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "probes/identify_record.h"

namespace {

std::string Model(const vornel::IdentifyRecord& record, int first, int last) {
  std::string text;
  if (first < 0 || last > 255) return text;
  for (int w = first; w <= last; ++w) {
    const std::uint32_t word = record[static_cast<std::size_t>(w)];
    for (const char c : {static_cast<char>(word >> 8), static_cast<char>(word & 0xFF)}) {
      if (c == '\0') goto cut;
      text.push_back(c);
    }
  }
cut:
  while (text.size() > 1 && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int first = static_cast<std::int8_t>(data[0]) + 100;  // -28 .. 227
  const int last = first + data[1] % 48 - 4;
  const vornel::IdentifyRecord record = vornel::IdentifyRecordFromBytes(data + 2, size - 2);
  for (const std::uint32_t word : record) {
    if (word > 0xFFFF) std::abort();
  }
  if (vornel::IdentifyWordsToText(record, first, last) != Model(record, first, last)) std::abort();
  const std::string serial = vornel::IdentifyWordsToText(record, vornel::kSerialFirstWord, vornel::kSerialLastWord);
  const std::string model = vornel::IdentifyWordsToText(record, vornel::kModelFirstWord, vornel::kModelLastWord);
  if (serial.size() > 20 || model.size() > 40) std::abort();
  return 0;
}
