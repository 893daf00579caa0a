// The character-class table of the class escapes, and the operations on a compiled block
// that neither compile nor match: its slot count and its release.
#include <cstdlib>

#include "text/regexp_engine.h"
#include "text/regexp_program.h"

namespace vornel {
namespace regexp_program {

namespace {

constexpr bool IsUpper(int b) { return b >= 'A' && b <= 'Z'; }
constexpr bool IsLower(int b) { return b >= 'a' && b <= 'z'; }
constexpr bool IsDigit(int b) { return b >= '0' && b <= '9'; }
constexpr bool IsAlpha(int b) { return IsUpper(b) || IsLower(b); }
constexpr bool IsAlnum(int b) { return IsAlpha(b) || IsDigit(b); }
constexpr bool IsSpace(int b) { return b == ' ' || (b >= '\t' && b <= '\r'); }
constexpr bool IsVisible(int b) { return b >= 0x21 && b <= 0x7E; }

// Membership of byte b in each class, in the order of kClassLetters "mabcdglpnsuxw".
constexpr uint16_t MembersOf(int b) {
  const bool member[kClassCount] = {
      IsAlnum(b),                                              // m
      IsAlpha(b),                                              // a
      IsSpace(b),                                              // b
      b <= 0x1F || b == 0x7F,                                  // c
      IsDigit(b),                                              // d
      IsVisible(b),                                            // g
      IsLower(b),                                              // l
      b >= 0x20 && b <= 0x7E,                                  // p
      IsVisible(b) && !IsAlnum(b),                             // n
      IsSpace(b),                                              // s
      IsUpper(b),                                              // u
      IsDigit(b) || (b >= 'A' && b <= 'F') || (b >= 'a' && b <= 'f'),  // x
      IsAlnum(b) || b == '_',                                  // w
  };
  uint16_t bits = 0;
  for (int i = 0; i < kClassCount; ++i) {
    if (member[i]) bits = static_cast<uint16_t>(bits | (1u << i));
  }
  return bits;
}

constexpr ClassTable BuildClassTable() {
  ClassTable table{};
  for (int b = 0; b < 0x80; ++b) table.members[b] = MembersOf(b);
  return table;
}

}  // namespace

constexpr ClassTable kClassTable = BuildClassTable();

}  // namespace regexp_program

int re_nsubexp(const regexp* re) {
  if (re == nullptr) return RegexpFail("NULL argument to re_nsubexp", -1);
  if (re->program[0] != regexp_program::kMarker) return RegexpFail("corrupted regexp", -1);
  return re->slotCount;
}

void regrelease(regexp* re) { std::free(re); }

}  // namespace vornel
