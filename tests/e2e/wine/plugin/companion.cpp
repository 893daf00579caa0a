// A companion DLL for the Wine end-to-end tests. Its one cdecl entry, exported as "Ostrevi",
// writes the five fields chosen when it was built (VORNEL_COMPANION_FIELD_1 to _5, string
// literals) joined by ";". Hostile forms, chosen at build time too:
//   VORNEL_COMPANION_LONG      fills field 4 with "D" so that the answer is exactly 4000 bytes,
//                              and writes no terminator;
//   VORNEL_COMPANION_SIXTH     appends a sixth field (the string literal given);
//   VORNEL_COMPANION_WIDE=N    makes fields 3 and 4 N and 2N bytes of "M" and "D";
//   VORNEL_COMPANION_SLOW=S    answers only after S seconds.
#include <windows.h>

#include <cstring>
#include <string>

extern "C" __declspec(dllexport) void __cdecl Ostrevi(char* buffer) {
#ifdef VORNEL_COMPANION_SLOW
  ::Sleep(VORNEL_COMPANION_SLOW * 1000);
#endif
#ifdef VORNEL_COMPANION_WIDE
  const std::string field3(VORNEL_COMPANION_WIDE, 'M');
  const std::string field4(2 * VORNEL_COMPANION_WIDE, 'D');
#elif defined(VORNEL_COMPANION_LONG)
  const std::string field3 = VORNEL_COMPANION_FIELD_3;
#else
  const std::string field3 = VORNEL_COMPANION_FIELD_3;
  const std::string field4 = VORNEL_COMPANION_FIELD_4;
#endif
  const std::string head = std::string(VORNEL_COMPANION_FIELD_1) + ";" + VORNEL_COMPANION_FIELD_2 + ";" + field3 + ";";
  std::string tail = std::string(";") + VORNEL_COMPANION_FIELD_5;
#ifdef VORNEL_COMPANION_SIXTH
  tail += std::string(";") + VORNEL_COMPANION_SIXTH;
#endif
#ifdef VORNEL_COMPANION_LONG
  const std::string answer = head + std::string(4000 - head.size() - tail.size(), 'D') + tail;
  std::memcpy(buffer, answer.data(), answer.size());
#else
  const std::string answer = head + field4 + tail;
  std::memcpy(buffer, answer.c_str(), answer.size() + 1);
#endif
}
