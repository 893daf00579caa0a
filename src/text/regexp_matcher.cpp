// The node matcher and regrepeat: one attempt at one offset, with backtracking over a heap
// stack of choices.
#include "text/regexp_matcher.h"

#include <cstring>

#include "text/regexp_program.h"

namespace vornel {
namespace regexp_match {

using namespace regexp_program;

namespace {

// Whether byte is in a NUL-terminated member list. The lists are short, so a plain loop beats
// a library call.
bool IsMember(const unsigned char* members, unsigned char byte) {
  for (; *members != '\0'; ++members) {
    if (*members == byte) return true;
  }
  return false;
}

// Runs shorter than this are counted byte by byte; longer ones go on with the C library's
// vectorised span functions.
constexpr ptrdiff_t kShortRun = 16;

// The length of the run of bytes at input whose membership in members equals wanted,
// stopping at the end of the subject.
ptrdiff_t MemberRun(const unsigned char* members, const unsigned char* input, bool wanted) {
  for (ptrdiff_t count = 0; count < kShortRun; ++count) {
    const unsigned char c = input[count];
    if (c == '\0' || IsMember(members, c) != wanted) return count;
  }
  const char* rest = reinterpret_cast<const char*>(input + kShortRun);
  const char* list = reinterpret_cast<const char*>(members);
  return kShortRun +
         static_cast<ptrdiff_t>(wanted ? std::strspn(rest, list) : std::strcspn(rest, list));
}

// The byte that must stand right after a repetition for what follows to match: the first
// byte of a literal that follows it directly or behind group boundaries and empty nodes,
// which consume nothing. -1 when no such byte is known.
int StopByte(const unsigned char* next) {
  if (next != nullptr && Code(next) == OP_LITERAL) return Operand(next)[0];
  const unsigned char* node = next;
  for (int hops = 0; node != nullptr && hops < 8; ++hops) {
    const unsigned char code = Code(node);
    if (code == OP_LITERAL) return Operand(node)[0] != '\0' ? Operand(node)[0] : -1;
    if (!IsGroupOpen(code) && !IsGroupClose(code) && code != OP_EMPTY) return -1;
    node = NextNode(node);
  }
  return -1;
}

// The highest count from count down to minimum after which the stop byte stands; a value
// below minimum when there is none. Counts skipped here would fail at the following literal.
// When the repeated node cannot match the stop byte, the bytes inside the counted run are not
// the stop byte either, so below the full count nothing is left to look at.
ptrdiff_t HighestCount(const unsigned char* start, ptrdiff_t count, ptrdiff_t minimum,
                       int stopByte, bool stopEndsRun) {
  if (stopByte < 0) return count;
  if (stopEndsRun) return count >= minimum && start[count] == stopByte ? count : minimum - 1;
  while (count >= minimum && start[count] != stopByte) --count;
  return count;
}

}  // namespace

bool EndsSearch(int result) {
  return result == REGEXP_OUT_OF_MEMORY || result == REGEXP_STEP_LIMIT;
}

bool IsCountable(const unsigned char* node) {
  switch (Code(node)) {
    case OP_ANY:
    case OP_IN_SET:
    case OP_NOT_IN_SET:
    case OP_LITERAL:
    case OP_CLASS:
      return true;
    default:
      return false;
  }
}


bool MatchesByte(const unsigned char* node, unsigned char byte) {
  if (byte == '\0') return false;
  switch (Code(node)) {
    case OP_ANY:
      return true;
    case OP_IN_SET:
      return IsMember(Operand(node), byte);
    case OP_NOT_IN_SET:
      return !IsMember(Operand(node), byte);
    case OP_LITERAL:
      return Operand(node)[0] == byte;
    case OP_CLASS:
      return InClass(Operand(node)[0], byte);
    default:
      return false;
  }
}




size_t CountNonMatching(const unsigned char* node, const unsigned char* input) {
  switch (Code(node)) {
    case OP_IN_SET:
      return static_cast<size_t>(MemberRun(Operand(node), input, false));
    case OP_NOT_IN_SET:
      return static_cast<size_t>(MemberRun(Operand(node), input, true));
    default: {
      size_t count = 0;
      while (input[count] != '\0' && !MatchesByte(node, input[count])) ++count;
      return count;
    }
  }
}


ptrdiff_t regrepeat(const unsigned char* node, const unsigned char* input) {
  switch (Code(node)) {
    case OP_ANY:
      return static_cast<ptrdiff_t>(std::strlen(reinterpret_cast<const char*>(input)));
    case OP_IN_SET:
      return MemberRun(Operand(node), input, true);
    case OP_NOT_IN_SET:
      return MemberRun(Operand(node), input, false);
    case OP_LITERAL: {
      const unsigned char c = Operand(node)[0];
      ptrdiff_t count = 0;
      if (c != '\0') {
        while (input[count] == c) ++count;
      }
      return count;
    }
    case OP_CLASS: {
      const unsigned char classOperand = Operand(node)[0];
      ptrdiff_t count = 0;
      while (input[count] != '\0' && InClass(classOperand, input[count])) ++count;
      return count;
    }
    default:
      regdiag("internal error: bad call of regrepeat");
      return 0;
  }
}

int Matcher::Attempt(size_t offset) {
  m_input = m_subject + offset;
  // Spans are written only when an attempt succeeds, which ends the search, so clearing them
  // before the first attempt clears them for every attempt.
  if (!m_spansCleared) {
    for (int i = 0; i < m_spanCount; ++i) m_spans[i] = MatchSpan{-1, -1};
    m_spansCleared = true;
  }
  m_choices.Clear();
  m_trail.Clear();
  const int result = MatchNodes(m_program + 1);
  if (result <= 0) return result;
  if (m_spanCount > 0) {
    m_spans[0] = MatchSpan{static_cast<int32_t>(offset),
                           static_cast<int32_t>(m_input - m_subject)};
  }
  return 1;
}

// The node matcher, from node s to OP_END. Returns 1 on a match, 0 on none, or a negative
// code. A failure inside an alternative, a repetition or a group only ends that try; an error
// is returned as such only when it happens outside all of them. The input position is kept
// in a local while matching and stored in m_input when the matcher returns.
int Matcher::MatchNodes(const unsigned char* s) {
  // Whether the path has entered a group or a repetition, inside which an error only fails the
  // try. Choices of alternatives stay on the stack while the path is inside them.
  bool inFrame = false;
  const unsigned char* in = m_input;
  uint64_t stepsLeft = m_stepsLeft;
  int result = 0;
  for (;;) {
    int error = 0;
    if (s == nullptr) {
      error = RegexpFail("corrupted pointers", REGEXP_INTERNAL);
    } else if (stepsLeft-- == 0) {
      stepsLeft = 0;
      result = REGEXP_STEP_LIMIT;
      break;
    } else {
      const unsigned char code = Code(s);
      const unsigned char* next = NextNode(s);
      const unsigned char c = *in;
      switch (code) {
        case OP_END:
          RecordGroups();
          result = 1;
          break;
        case OP_SUBJECT_START:
          if (in != m_subject) break;
          s = next;
          continue;
        case OP_SUBJECT_END:
          if (c != '\0') break;
          s = next;
          continue;
        case OP_ANY:
          if (c == '\0') break;
          ++in;
          s = next;
          continue;
        case OP_IN_SET:
        case OP_NOT_IN_SET:
          if (c == '\0' || IsMember(Operand(s), c) != (code == OP_IN_SET)) break;
          ++in;
          s = next;
          continue;
        case OP_CLASS:
          if (c == '\0' || !InClass(Operand(s)[0], c)) break;
          ++in;
          s = next;
          continue;
        case OP_WORD_START:
          if (!IsWordChar(c)) break;
          if (in != m_subject && IsWordChar(in[-1])) break;
          s = next;
          continue;
        case OP_WORD_END:
          if (IsWordChar(c)) break;
          s = next;
          continue;
        case OP_LITERAL: {
          const unsigned char* text = Operand(s);
          const unsigned char* at = in;
          while (*text != '\0' && *text == *at) ++text, ++at;
          if (*text != '\0') break;
          in = at;
          s = next;
          continue;
        }
        case OP_EMPTY:
        case OP_LOOP_BACK:
          s = next;
          continue;
        case OP_ALTERNATIVE:
          if (next == nullptr || Code(next) != OP_ALTERNATIVE) {
            s = Operand(s);  // the only alternative
            continue;
          }
          if (RevisitsChoice(s, in)) break;
          if (!PushChoice(kAlternativeChoice, s, next, in, 0, -1, false)) {
            result = RegexpFail("out of space", REGEXP_OUT_OF_MEMORY);
            break;
          }
          s = Operand(s);
          continue;
        case OP_REPEAT_ANY:
        case OP_REPEAT_ONE: {
          inFrame = true;
          const ptrdiff_t minimum = code == OP_REPEAT_ONE ? 1 : 0;
          const ptrdiff_t repeats = regrepeat(Operand(s), in);
          if (repeats < minimum) break;
          const int stopByte = StopByte(next);
          const bool stopEndsRun =
              stopByte >= 0 && !MatchesByte(Operand(s), static_cast<unsigned char>(stopByte));
          const ptrdiff_t count = HighestCount(in, repeats, minimum, stopByte, stopEndsRun);
          if (count < minimum) break;
          // A choice is kept only where a lower count is left to try.
          const bool lowerCountLeft = count > minimum && !stopEndsRun;
          if (lowerCountLeft &&
              !PushChoice(kRepeatChoice, s, nullptr, in, count - 1, stopByte, stopEndsRun)) {
            result = RegexpFail("out of space", REGEXP_OUT_OF_MEMORY);
            break;
          }
          in += count;
          s = next;
          continue;
        }
        case 20: case 21: case 22: case 23: case 24: case 25: case 26: case 27: case 28:
        case 29: case 30: case 31: case 32: case 33: case 34: case 35: case 36: case 37:
        case 38: case 39: {
          inFrame = true;
          const int group = GroupNumber(s);
          if (group >= 0 && group < m_spanCount) {
            GroupMark* mark = m_trail.Push();
            if (mark == nullptr) {
              result = RegexpFail("out of space", REGEXP_OUT_OF_MEMORY);
              break;
            }
            mark->group = group;
            mark->isEnd = IsGroupClose(code);
            mark->offset = static_cast<int32_t>(in - m_subject);
          }
          s = next;
          continue;
        }
        default:
          error = RegexpFail("regexp corruption", REGEXP_INTERNAL);
          break;
      }
      if (result != 0) break;  // matched, or out of memory
    }
    // This path failed: go back to the latest choice with an option left.
    if (error < 0 && m_choices.Empty()) {
      result = inFrame ? 0 : error;
      break;
    }
    if (!Backtrack(&s, &in)) break;
  }
  m_input = in;
  m_stepsLeft = stepsLeft;
  return result;
}

// Records a choice made at input, in place on the stack. False without memory.
bool Matcher::PushChoice(ChoiceKind kind, const unsigned char* origin,
                         const unsigned char* pending, const unsigned char* input,
                         ptrdiff_t count, int stopByte, bool stopEndsRun) {
  Choice* choice = m_choices.Push();
  if (choice == nullptr) return false;
  choice->origin = origin;
  choice->pending = pending;
  choice->input = input;
  choice->trailHeight = m_trail.Size();
  choice->count = count;
  choice->stopByte = stopByte;
  choice->stopEndsRun = stopEndsRun;
  choice->kind = kind;
  return true;
}

// Resumes the latest choice that has an option left: restores its input and trail and sets
// s to where the path continues. False when no choice has anything left.
bool Matcher::Backtrack(const unsigned char** s, const unsigned char** input) {
  while (!m_choices.Empty()) {
    Choice& choice = m_choices.Top();
    m_trail.Truncate(choice.trailHeight);
    if (choice.kind == kAlternativeChoice) {
      const unsigned char* alternative = choice.pending;
      if (alternative != nullptr && Code(alternative) == OP_ALTERNATIVE) {
        choice.pending = NextNode(alternative);
        *input = choice.input;
        *s = Operand(alternative);
        return true;
      }
    } else {
      const ptrdiff_t minimum = Code(choice.origin) == OP_REPEAT_ONE ? 1 : 0;
      const ptrdiff_t count = HighestCount(choice.input, choice.count, minimum, choice.stopByte,
                                           choice.stopEndsRun);
      if (count >= minimum) {
        choice.count = count - 1;
        *input = choice.input + count;
        *s = NextNode(choice.origin);
        return true;
      }
    }
    m_choices.Pop();
  }
  return false;
}

// Whether the path already went through this choice of alternatives at the same input. From
// there the path would only repeat itself without end (a loop whose body matched nothing), so
// such a path fails. The input never decreases along a path, so only the choices made at the
// current input need looking at.
bool Matcher::RevisitsChoice(const unsigned char* alternative,
                             const unsigned char* input) const {
  for (size_t i = m_choices.Size(); i-- > 0;) {
    const Choice& choice = m_choices[i];
    if (choice.input != input) return false;
    if (choice.kind == kAlternativeChoice && choice.origin == alternative) return true;
  }
  return false;
}

// Writes the group boundaries of the successful path into the spans, latest first, each
// only into a span that is still unset.
void Matcher::RecordGroups() {
  for (size_t i = m_trail.Size(); i-- > 0;) {
    const GroupMark& mark = m_trail[i];
    MatchSpan& span = m_spans[mark.group];
    int32_t& bound = mark.isEnd ? span.end : span.start;
    if (bound == -1) bound = mark.offset;
  }
}

}  // namespace regexp_match
}  // namespace vornel
