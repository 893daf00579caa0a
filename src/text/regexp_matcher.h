// The node matcher: one attempt to match a compiled program at one offset of the subject, and
// the per-node counting helpers (regrepeat among them) that the search also uses.
//
// The matcher explores the program depth first, as a recursive backtracker would: at a choice
// of alternatives it takes them in order, at a repetition it takes the counts from the highest
// down. The program already chains every node to what follows it up to OP_END, so a recursive
// call would only ever return the final verdict; the matcher therefore keeps its untried
// choices on a heap stack instead of the machine stack, and subject length or pattern nesting
// cannot exhaust the thread's stack. Group boundaries passed on the current path go on a trail
// and are written into the spans only when OP_END is reached, innermost (latest) first and
// only into spans still unset, so every span comes from the successful path alone.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/regexp_engine.h"
#include "text/regexp_match_stack.h"

namespace vornel {
namespace regexp_match {

// Results that end the whole search at once rather than one attempt.
bool EndsSearch(int result);

// Whether node is a simple node that regrepeat can count.
bool IsCountable(const unsigned char* node);

// Whether the simple node matches the one byte (not the end of the subject).
bool MatchesByte(const unsigned char* node, unsigned char byte);

// The number of bytes from input on that the simple node does not match, up to the end of
// the subject: the offsets where a repetition of at least one of the node fails at once.
size_t CountNonMatching(const unsigned char* node, const unsigned char* input);

// How often the simple node matches in a row at input, without moving it. Any other node is
// reported to the diagnostic hook and counts 0.
ptrdiff_t regrepeat(const unsigned char* node, const unsigned char* input);

enum ChoiceKind : unsigned char { kAlternativeChoice, kRepeatChoice };

// A place the matcher can return to. It stays on the stack while the path is inside it, even
// after its last option has been taken, so the stack shows which choices the path went through.
struct Choice {
  const unsigned char* origin;   // the OP_ALTERNATIVE or repetition node that made the choice
  const unsigned char* pending;  // alternatives: the next alternative node, if any is left
  const unsigned char* input;    // input where the choice was made (where the repetition began)
  size_t trailHeight;            // trail entries that belong to the path before the choice
  ptrdiff_t count;               // repetitions: the highest count not tried yet
  int stopByte;                  // repetitions: byte that must follow the repetition, or -1
  bool stopEndsRun;              // repetitions: the repeated node cannot match the stop byte
  ChoiceKind kind;
};

// A group boundary passed on the current path.
struct GroupMark {
  int group;
  bool isEnd;
  int32_t offset;
};

// The match state of one regexec call: subject, spans, input position, the choices still open
// and the trail of group boundaries. Attempts at several offsets reuse it.
class Matcher {
 public:
  Matcher(const regexp& re, const unsigned char* subject, int spanCount, MatchSpan* spans,
          uint64_t stepLimit)
      : m_program(re.program),
        m_subject(subject),
        m_spans(spans),
        m_spanCount(spans != nullptr && spanCount > 0 ? spanCount : 0),
        m_stepsLeft(stepLimit) {}

  // One attempt to match at offset: 1 with the spans set, 0, or a negative code.
  int Attempt(size_t offset);

 private:
  int MatchNodes(const unsigned char* s);
  bool PushChoice(ChoiceKind kind, const unsigned char* origin, const unsigned char* pending,
                  const unsigned char* input, ptrdiff_t count, int stopByte, bool stopEndsRun);
  bool Backtrack(const unsigned char** s, const unsigned char** input);
  bool RevisitsChoice(const unsigned char* alternative, const unsigned char* input) const;
  void RecordGroups();

  const unsigned char* m_program;
  const unsigned char* m_subject;
  MatchSpan* m_spans;
  int m_spanCount;
  uint64_t m_stepsLeft;
  const unsigned char* m_input = nullptr;
  bool m_spansCleared = false;
  MatchStack<Choice, 32> m_choices;
  MatchStack<GroupMark, 32> m_trail;
};

}  // namespace regexp_match
}  // namespace vornel
