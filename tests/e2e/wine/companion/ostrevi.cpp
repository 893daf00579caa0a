// A stand-in companion library for the Wine tests. Its one entry, Ostrevi (cdecl), writes the
// five-field answer "one;two;MAC-<NAME>;DISK-<NAME>;five", NAME being the copy's name given
// when it is built (BESIDE for the copy placed where the library looks, PLANTED for the copy
// that must never be loaded).
#include <cstring>

#define VORNEL_TEXT(x) #x
#define VORNEL_EXPANDED_TEXT(x) VORNEL_TEXT(x)
#define VORNEL_COPY VORNEL_EXPANDED_TEXT(VORNEL_COMPANION_NAME)

extern "C" __declspec(dllexport) void __cdecl Ostrevi(char* buffer) {
  std::strcpy(buffer, "one;two;MAC-" VORNEL_COPY ";DISK-" VORNEL_COPY ";five");
}
