// regcompile: parses a pattern twice, first counting the bytes of its program (the sizing
// pass), then emitting the nodes into one block of exactly that size, and finally derives the
// optimisation data (startChar, anchored, mustText) from the program.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "text/regexp_engine.h"
#include "text/regexp_program.h"

namespace vornel {

using namespace regexp_program;

namespace {

// Flags that every parse step passes upwards.
enum PartFlags : int {
  kNoFlags = 0,
  kWidth = 1,             // the part cannot match the empty string
  kSimple = 2,            // the part is a single node that matches exactly one character
  kLeadingRepetition = 4  // the part begins with a "*" or "+" piece
};

constexpr char kMetaCharacters[] = "^$.[()|?+*\\";

// The group number byte is signed, so groups above this number cannot be stored. The parser
// stops at the 128th group rather than emitting a number the matcher would misread.
constexpr int kGroupLimit = 128;

bool IsQuantifier(unsigned char c) { return c == '*' || c == '+' || c == '?'; }

// One record per regcompile call. While emit points at the dummy node, emitting only counts
// bytes and linking does nothing: that is the sizing pass.
struct CompileState {
  const unsigned char* parse = nullptr;
  int nextGroup = 1;
  unsigned char* emit = nullptr;
  unsigned char dummy[kNodeHeader] = {OP_EMPTY, 0, 0};
  int64_t size = 0;
  int error = 0;

  bool Sizing() const { return emit == dummy; }
};

// Records a parse failure: reports its text and keeps its code for regcompile.
unsigned char* ParseFailure(CompileState& state, const char* text, int code) {
  state.error = RegexpFail(text, code);
  return nullptr;
}

unsigned char* EmitNode(CompileState& state, unsigned char code) {
  unsigned char* node = state.emit;
  if (state.Sizing()) {
    state.size += kNodeHeader;
    return node;
  }
  node[0] = code;
  node[1] = 0;
  node[2] = 0;
  state.emit = node + kNodeHeader;
  return node;
}

void EmitByte(CompileState& state, unsigned char byte) {
  if (state.Sizing()) {
    state.size += 1;
    return;
  }
  *state.emit++ = byte;
}

// Moves the operand and everything emitted after it three bytes up and puts a new node where
// the operand began, so the operand becomes the new node's operand.
void InsertNode(CompileState& state, unsigned char code, unsigned char* operand) {
  if (state.Sizing()) {
    state.size += kNodeHeader;
    return;
  }
  std::memmove(operand + kNodeHeader, operand, static_cast<size_t>(state.emit - operand));
  state.emit += kNodeHeader;
  operand[0] = code;
  operand[1] = 0;
  operand[2] = 0;
}

// Sets the next offset of the last node of p's chain so that it leads to target.
void Link(CompileState& state, unsigned char* p, unsigned char* target) {
  if (state.Sizing()) return;
  unsigned char* last = p;
  for (unsigned char* next = NextNode(last); next != nullptr; next = NextNode(last)) last = next;
  const long offset = Code(last) == OP_LOOP_BACK ? last - target : target - last;
  last[1] = static_cast<unsigned char>((offset >> 8) & 0x7F);
  last[2] = static_cast<unsigned char>(offset & 0xFF);
}

// Links the chain inside an alternative node to target; other nodes have no such chain.
void LinkOperand(CompileState& state, unsigned char* p, unsigned char* target) {
  if (state.Sizing() || Code(p) != OP_ALTERNATIVE) return;
  Link(state, Operand(p), target);
}

// Group open and close nodes: the number folded into the code for groups 1..9, else a
// number byte after the node.
unsigned char* EmitGroupNode(CompileState& state, unsigned char baseCode, int group) {
  if (group < kFirstNumberedGroup) {
    return EmitNode(state, static_cast<unsigned char>(baseCode + group));
  }
  unsigned char* node = EmitNode(state, baseCode);
  EmitByte(state, static_cast<unsigned char>(group));
  return node;
}

unsigned char* ParseAlternatives(CompileState& state, bool inGroup, int* flags);

// "[" set "]": the member list of the set, with ranges expanded.
unsigned char* ParseSet(CompileState& state, int* flags) {
  unsigned char* node;
  if (*state.parse == '^') {
    ++state.parse;
    node = EmitNode(state, OP_NOT_IN_SET);
  } else {
    node = EmitNode(state, OP_IN_SET);
  }
  if (*state.parse == ']' || *state.parse == '-') EmitByte(state, *state.parse++);
  bool closed = false;
  while (*state.parse != '\0') {
    const unsigned char c = *state.parse++;
    if (c == ']') {
      closed = true;
      break;
    }
    if (c == '-' && *state.parse != ']' && *state.parse != '\0') {
      const unsigned char low = state.parse[-2];  // the member just before the "-"
      const unsigned char high = *state.parse++;
      if (low > high) return ParseFailure(state, "invalid [] range", REGEXP_INVALID_RANGE);
      for (int member = low + 1; member <= high; ++member) {
        EmitByte(state, static_cast<unsigned char>(member));
      }
    } else {
      EmitByte(state, c);
    }
  }
  EmitByte(state, '\0');
  if (!closed) return ParseFailure(state, "unmatched []", REGEXP_UNBALANCED_BRACKETS);
  *flags = kWidth | kSimple;
  return node;
}

// The character after a backslash: a class, a word boundary, or that character itself.
unsigned char* ParseEscape(CompileState& state, int* flags) {
  const unsigned char c = *state.parse;
  if (c == '\0') return ParseFailure(state, "trailing \\", REGEXP_BAD_ESCAPE);
  ++state.parse;
  *flags = kWidth | kSimple;
  unsigned char* node;
  const int classIndex = ClassIndex(c);
  const int complementIndex = (c >= 'A' && c <= 'Z') ? ClassIndex(c - 'A' + 'a') : -1;
  if (classIndex >= 0) {
    node = EmitNode(state, OP_CLASS);
    EmitByte(state, static_cast<unsigned char>(classIndex));
  } else if (complementIndex >= 0) {
    node = EmitNode(state, OP_CLASS);
    EmitByte(state, ComplementClassOperand(complementIndex));
  } else if (c == '<') {
    node = EmitNode(state, OP_WORD_START);
  } else if (c == '>') {
    node = EmitNode(state, OP_WORD_END);
  } else {
    node = EmitNode(state, OP_LITERAL);
    EmitByte(state, c);
    EmitByte(state, '\0');
  }
  return node;
}

// A run of ordinary characters. A quantifier after the run applies to its last character
// alone, so that character is left for a literal of its own.
unsigned char* ParseLiteral(CompileState& state, int* flags) {
  size_t length = std::strcspn(reinterpret_cast<const char*>(state.parse), kMetaCharacters);
  if (length == 0) return ParseFailure(state, "internal error: strcspn 0", REGEXP_INTERNAL);
  if (length > 1 && IsQuantifier(state.parse[length])) --length;
  unsigned char* node = EmitNode(state, OP_LITERAL);
  for (size_t i = 0; i < length; ++i) EmitByte(state, state.parse[i]);
  EmitByte(state, '\0');
  state.parse += length;
  *flags = length == 1 ? (kWidth | kSimple) : kWidth;
  return node;
}

unsigned char* ParseAtom(CompileState& state, int* flags) {
  *flags = kNoFlags;
  const unsigned char c = *state.parse;
  switch (c) {
    case '\0':
    case '|':
    case ')':
      return ParseFailure(state, "internal error: \\0|) unexpected", REGEXP_INTERNAL);
    case '*':
    case '+':
    case '?':
      return ParseFailure(state, "?+* follows nothing", REGEXP_BAD_QUANTIFIER);
    default:
      break;
  }
  if (c != '^' && c != '$' && c != '.' && c != '(' && c != '[' && c != '\\') {
    return ParseLiteral(state, flags);
  }
  ++state.parse;
  switch (c) {
    case '^':
      return EmitNode(state, OP_SUBJECT_START);
    case '$':
      return EmitNode(state, OP_SUBJECT_END);
    case '.':
      *flags = kWidth | kSimple;
      return EmitNode(state, OP_ANY);
    case '(': {
      int groupFlags = kNoFlags;
      unsigned char* group = ParseAlternatives(state, true, &groupFlags);
      *flags = groupFlags & (kWidth | kLeadingRepetition);
      return group;
    }
    case '[':
      return ParseSet(state, flags);
    default:
      return ParseEscape(state, flags);
  }
}

// An atom with an optional "*", "+" or "?". The piece begins where the atom began.
unsigned char* ParsePiece(CompileState& state, int* flags) {
  int atomFlags = kNoFlags;
  unsigned char* atom = ParseAtom(state, &atomFlags);
  if (atom == nullptr) return nullptr;
  const unsigned char quantifier = *state.parse;
  if (!IsQuantifier(quantifier)) {
    *flags = atomFlags;
    return atom;
  }
  if (!(atomFlags & kWidth) && quantifier != '?') {
    return ParseFailure(state, "*+ operand could be empty", REGEXP_BAD_QUANTIFIER);
  }
  *flags = quantifier == '*'   ? kLeadingRepetition
           : quantifier == '+' ? (kWidth | kLeadingRepetition)
                               : kNoFlags;
  const bool simple = (atomFlags & kSimple) != 0;
  if (quantifier == '*' && simple) {
    InsertNode(state, OP_REPEAT_ANY, atom);
  } else if (quantifier == '*') {
    // A: either the atom and back to A, or nothing.
    InsertNode(state, OP_ALTERNATIVE, atom);
    LinkOperand(state, atom, EmitNode(state, OP_LOOP_BACK));
    LinkOperand(state, atom, atom);
    Link(state, atom, EmitNode(state, OP_ALTERNATIVE));
    Link(state, atom, EmitNode(state, OP_EMPTY));
  } else if (quantifier == '+' && simple) {
    InsertNode(state, OP_REPEAT_ONE, atom);
  } else if (quantifier == '+') {
    // The atom, then B: either back to the atom, or nothing.
    unsigned char* choice = EmitNode(state, OP_ALTERNATIVE);
    Link(state, atom, choice);
    Link(state, EmitNode(state, OP_LOOP_BACK), atom);
    Link(state, choice, EmitNode(state, OP_ALTERNATIVE));
    Link(state, atom, EmitNode(state, OP_EMPTY));
  } else {
    // A: either the atom, or nothing; both lead to the same empty node.
    InsertNode(state, OP_ALTERNATIVE, atom);
    Link(state, atom, EmitNode(state, OP_ALTERNATIVE));
    unsigned char* empty = EmitNode(state, OP_EMPTY);
    Link(state, atom, empty);
    LinkOperand(state, atom, empty);
  }
  ++state.parse;
  if (IsQuantifier(*state.parse)) {
    return ParseFailure(state, "nested *?+", REGEXP_BAD_QUANTIFIER);
  }
  return atom;
}

// One alternative: an OP_ALTERNATIVE whose operand is the chain of its pieces.
unsigned char* ParseSequence(CompileState& state, int* flags) {
  *flags = kNoFlags;
  unsigned char* result = EmitNode(state, OP_ALTERNATIVE);
  unsigned char* previous = nullptr;
  while (*state.parse != '\0' && *state.parse != '|' && *state.parse != ')') {
    int pieceFlags = kNoFlags;
    unsigned char* piece = ParsePiece(state, &pieceFlags);
    if (piece == nullptr) return nullptr;
    *flags |= pieceFlags & kWidth;
    if (previous == nullptr) {
      *flags |= pieceFlags & kLeadingRepetition;
    } else {
      Link(state, previous, piece);
    }
    previous = piece;
  }
  if (previous == nullptr) EmitNode(state, OP_EMPTY);
  return result;
}

// Alternatives separated by "|", for the whole pattern or inside a group.
unsigned char* ParseAlternatives(CompileState& state, bool inGroup, int* flags) {
  *flags = kWidth;
  int group = 0;
  unsigned char* result = nullptr;
  if (inGroup) {
    if (state.nextGroup >= kGroupLimit) {
      return ParseFailure(state, "Too many ()", REGEXP_INTERNAL);
    }
    group = state.nextGroup++;
    result = EmitGroupNode(state, OP_GROUP_OPEN, group);
  }
  for (;;) {
    int sequenceFlags = kNoFlags;
    unsigned char* sequence = ParseSequence(state, &sequenceFlags);
    if (sequence == nullptr) return nullptr;
    if (result == nullptr) {
      result = sequence;
    } else {
      Link(state, result, sequence);
    }
    if (!(sequenceFlags & kWidth)) *flags &= ~kWidth;
    *flags |= sequenceFlags & kLeadingRepetition;
    if (*state.parse != '|') break;
    ++state.parse;
  }
  unsigned char* closing =
      inGroup ? EmitGroupNode(state, OP_GROUP_CLOSE, group) : EmitNode(state, OP_END);
  Link(state, result, closing);
  if (!state.Sizing()) {
    for (unsigned char* node = result; node != nullptr; node = NextNode(node)) {
      LinkOperand(state, node, closing);
    }
  }
  if (inGroup) {
    if (*state.parse != ')') {
      return ParseFailure(state, "unterminated ()", REGEXP_UNBALANCED_PARENS);
    }
    ++state.parse;
  } else if (*state.parse != '\0') {
    return *state.parse == ')'
               ? ParseFailure(state, "unmatched ()", REGEXP_UNBALANCED_PARENS)
               : ParseFailure(state, "internal error: junk on end", REGEXP_INTERNAL);
  }
  return result;
}

// Parses the whole pattern once, from the marker on. Returns the top-level flags, or -1.
int ParsePattern(CompileState& state, const char* pattern) {
  state.parse = reinterpret_cast<const unsigned char*>(pattern);
  state.nextGroup = 1;
  EmitByte(state, kMarker);
  int flags = kNoFlags;
  if (ParseAlternatives(state, false, &flags) == nullptr) return -1;
  return flags;
}

// startChar, anchored and mustText, from the single top-level alternative if there is one.
void SetOptimisationData(regexp* re, int topFlags) {
  re->startChar = 0;
  re->anchored = 0;
  re->mustText = nullptr;
  re->mustLength = 0;
  const unsigned char* first = re->program + 1;
  const unsigned char* afterFirst = NextNode(first);
  if (afterFirst == nullptr || Code(afterFirst) != OP_END) return;
  const unsigned char* s = Operand(first);
  if (Code(s) == OP_LITERAL) {
    re->startChar = Operand(s)[0];
  } else if (Code(s) == OP_SUBJECT_START) {
    re->anchored = 1;
  }
  if (!(topFlags & kLeadingRepetition)) return;
  const unsigned char* longest = nullptr;
  size_t longestLength = 0;
  for (const unsigned char* node = s; node != nullptr; node = NextNode(node)) {
    if (Code(node) != OP_LITERAL) continue;
    const size_t length = std::strlen(reinterpret_cast<const char*>(Operand(node)));
    if (length >= longestLength) {
      longest = Operand(node);
      longestLength = length;
    }
  }
  re->mustText = longest;
  re->mustLength = static_cast<int32_t>(longestLength);
}

}  // namespace

int regcompile(regexp** result, const char* pattern) {
  if (result == nullptr) return RegexpFail("Invalid out regexp pointer", REGEXP_INVALID_ARGUMENT);
  if (pattern == nullptr) return RegexpFail("Invalid expression", REGEXP_INVALID_ARGUMENT);

  CompileState state;
  state.emit = state.dummy;
  if (ParsePattern(state, pattern) < 0) return state.error;
  if (state.size >= kProgramLimit) return RegexpFail("regexp too big", REGEXP_TOO_BIG);

  const size_t blockSize = offsetof(regexp, program) + static_cast<size_t>(state.size);
  regexp* re = static_cast<regexp*>(std::malloc(blockSize));
  if (re == nullptr) return RegexpFail("out of space", REGEXP_OUT_OF_MEMORY);

  state.emit = re->program;
  const int topFlags = ParsePattern(state, pattern);
  if (topFlags < 0) {
    regrelease(re);
    return state.error;
  }
  SetOptimisationData(re, topFlags);
  re->slotCount = state.nextGroup;
  *result = re;
  return REGEXP_OK;
}

}  // namespace vornel
