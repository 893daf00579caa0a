// The byte format of a compiled program, shared by the compiler and the matcher: node codes,
// the 15-bit next offsets, operands, and the character classes of the class escapes.
#pragma once

#include <cstdint>

namespace vornel {
namespace regexp_program {

// First byte of every program.
constexpr unsigned char kMarker = 0x9C;

// Programs, marker included, stay below this many bytes so every offset fits in 15 bits.
constexpr int64_t kProgramLimit = 32767;

// Every node is a code byte and a two-byte next offset, followed by its operand.
constexpr int kNodeHeader = 3;

enum NodeCode : unsigned char {
  OP_END = 0,
  OP_SUBJECT_START = 1,
  OP_SUBJECT_END = 2,
  OP_ANY = 3,
  OP_IN_SET = 4,
  OP_NOT_IN_SET = 5,
  OP_ALTERNATIVE = 6,
  OP_LOOP_BACK = 7,
  OP_LITERAL = 8,
  OP_EMPTY = 9,
  OP_REPEAT_ANY = 10,
  OP_REPEAT_ONE = 11,
  OP_CLASS = 12,
  OP_WORD_START = 13,
  OP_WORD_END = 14,
  OP_GROUP_OPEN = 20,   // 21..29: groups 1..9 without operand; 20: group number byte follows
  OP_GROUP_CLOSE = 30,  // 31..39 likewise
};

// Groups 1..9 are folded into the code; from kFirstNumberedGroup on a number byte follows.
constexpr int kFirstNumberedGroup = 10;

inline unsigned char Code(const unsigned char* node) { return node[0]; }

inline int NextOffset(const unsigned char* node) { return ((node[1] & 0x7F) << 8) | node[2]; }

inline const unsigned char* Operand(const unsigned char* node) { return node + kNodeHeader; }
inline unsigned char* Operand(unsigned char* node) { return node + kNodeHeader; }

// The node that follows, or null at the end of a chain. Loop-back nodes point backwards.
inline const unsigned char* NextNode(const unsigned char* node) {
  const int offset = NextOffset(node);
  if (offset == 0) return nullptr;
  return Code(node) == OP_LOOP_BACK ? node - offset : node + offset;
}
inline unsigned char* NextNode(unsigned char* node) {
  return const_cast<unsigned char*>(NextNode(static_cast<const unsigned char*>(node)));
}

inline bool IsGroupOpen(unsigned char code) { return code >= 20 && code <= 29; }
inline bool IsGroupClose(unsigned char code) { return code >= 30 && code <= 39; }

// Group number of a group node: folded into codes 21..39, else the signed byte operand.
inline int GroupNumber(const unsigned char* node) {
  const int folded = Code(node) - (Code(node) >= OP_GROUP_CLOSE ? OP_GROUP_CLOSE : OP_GROUP_OPEN);
  return folded != 0 ? folded : static_cast<signed char>(Operand(node)[0]);
}

// The class escape letters; a class index is a letter's position in this text.
constexpr char kClassLetters[] = "mabcdglpnsuxw";
constexpr int kClassCount = 13;
constexpr int kWordClass = 12;

// Index of a class letter, or -1.
inline int ClassIndex(unsigned char letter) {
  for (int i = 0; i < kClassCount; ++i) {
    if (static_cast<unsigned char>(kClassLetters[i]) == letter) return i;
  }
  return -1;
}

// An upper-case class letter compiles to the complement of its class, stored as the operand
// -1 - index (so 0xFF down to 0xF3).
inline unsigned char ComplementClassOperand(int index) {
  return static_cast<unsigned char>(-1 - index);
}

// Bit i of members[b] is set when byte b belongs to class i. Bytes 0x80..0xFF belong to no
// class.
struct ClassTable {
  uint16_t members[256];
};
extern const ClassTable kClassTable;

// Whether byte belongs to the class an OP_CLASS operand names. An operand that names no
// class (possible only in a damaged program) matches nothing.
inline bool InClass(unsigned char operand, unsigned char byte) {
  const int index = static_cast<signed char>(operand);
  if (index >= 0 && index < kClassCount) return (kClassTable.members[byte] >> index) & 1;
  if (index < 0 && index >= -kClassCount) return !((kClassTable.members[byte] >> (-1 - index)) & 1);
  return false;
}

inline bool IsWordChar(unsigned char byte) { return (kClassTable.members[byte] >> kWordClass) & 1; }

}  // namespace regexp_program
}  // namespace vornel
