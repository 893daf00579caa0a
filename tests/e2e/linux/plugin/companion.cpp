// A companion library for the end-to-end tests. Its one entry writes the five fields chosen
// when it was built (VORNEL_COMPANION_FIELD_1 to _5, string literals) joined by ";". With
// VORNEL_COMPANION_LONG it fills field 4 with "D" so that the answer is exactly 4000 bytes,
// and writes no terminator.
#include <cstring>
#include <string>

extern "C" __attribute__((visibility("default"))) void Ostrevi(char* buffer) {
  const std::string head = std::string(VORNEL_COMPANION_FIELD_1) + ";" + VORNEL_COMPANION_FIELD_2 + ";" +
                           VORNEL_COMPANION_FIELD_3 + ";";
  const std::string tail = std::string(";") + VORNEL_COMPANION_FIELD_5;
#ifdef VORNEL_COMPANION_LONG
  const std::string answer = head + std::string(4000 - head.size() - tail.size(), 'D') + tail;
  std::memcpy(buffer, answer.data(), answer.size());
#else
  const std::string answer = head + VORNEL_COMPANION_FIELD_4 + tail;
  std::memcpy(buffer, answer.c_str(), answer.size() + 1);
#endif
}
