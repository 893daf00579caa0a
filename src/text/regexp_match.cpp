// regexec: searches the subject for the compiled program and records the spans of the match
// and its groups.
//
// The node matcher explores the program depth first, as a recursive backtracker would: at a
// choice of alternatives it takes them in order, at a repetition it takes the counts from the
// highest down. The program already chains every node to what follows it up to OP_END, so a
// recursive call would only ever return the final verdict; the matcher therefore keeps its
// untried choices on a heap stack instead of the machine stack, and subject length or pattern
// nesting cannot exhaust the thread's stack. Group boundaries passed on the current path go on
// a trail and are written into the spans only when OP_END is reached, innermost (latest)
// first and only into spans still unset, so every span comes from the successful path alone.
#include <cstring>

#include "text/regexp_engine.h"
#include "text/regexp_match_stack.h"
#include "text/regexp_program.h"

namespace vornel {

using namespace regexp_program;

namespace {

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

// Results that end the whole search at once rather than one attempt.
bool EndsSearch(int result) {
  return result == REGEXP_OUT_OF_MEMORY || result == REGEXP_STEP_LIMIT;
}

// Whether node is a simple node that regrepeat can count.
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

// Whether the simple node matches the one byte (not the end of the subject).
bool MatchesByte(const unsigned char* node, unsigned char byte) {
  if (byte == '\0') return false;
  const char* members = reinterpret_cast<const char*>(Operand(node));
  switch (Code(node)) {
    case OP_ANY:
      return true;
    case OP_IN_SET:
      return std::strchr(members, byte) != nullptr;
    case OP_NOT_IN_SET:
      return std::strchr(members, byte) == nullptr;
    case OP_LITERAL:
      return Operand(node)[0] == byte;
    case OP_CLASS:
      return InClass(Operand(node)[0], byte);
    default:
      return false;
  }
}

// The number of bytes from input on that the simple node does not match, up to the end of
// the subject: the offsets where a repetition of at least one of the node fails at once.
size_t CountNonMatching(const unsigned char* node, const unsigned char* input) {
  const char* text = reinterpret_cast<const char*>(input);
  const char* members = reinterpret_cast<const char*>(Operand(node));
  switch (Code(node)) {
    case OP_IN_SET:
      return std::strcspn(text, members);
    case OP_NOT_IN_SET:
      return std::strspn(text, members);
    default: {
      size_t count = 0;
      while (input[count] != '\0' && !MatchesByte(node, input[count])) ++count;
      return count;
    }
  }
}

// How often the simple node matches in a row at input, without moving it.
ptrdiff_t CountRepeats(const unsigned char* node, const unsigned char* input) {
  const char* text = reinterpret_cast<const char*>(input);
  const char* members = reinterpret_cast<const char*>(Operand(node));
  switch (Code(node)) {
    case OP_ANY:
      return static_cast<ptrdiff_t>(std::strlen(text));
    case OP_IN_SET:
      return static_cast<ptrdiff_t>(std::strspn(text, members));
    case OP_NOT_IN_SET:
      return static_cast<ptrdiff_t>(std::strcspn(text, members));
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
  int Attempt(size_t offset) {
    m_input = m_subject + offset;
    for (int i = 0; i < m_spanCount; ++i) m_spans[i] = MatchSpan{-1, -1};
    m_choices.Clear();
    m_trail.Clear();
    const int result = Run(m_program + 1);
    if (result <= 0) return result;
    if (m_spanCount > 0) {
      m_spans[0] = MatchSpan{static_cast<int32_t>(offset),
                             static_cast<int32_t>(m_input - m_subject)};
    }
    return 1;
  }

 private:
  int Run(const unsigned char* s);
  bool Backtrack(const unsigned char** s);
  bool RevisitsChoice(const unsigned char* alternative) const;
  void RecordGroups();

  const unsigned char* m_program;
  const unsigned char* m_subject;
  MatchSpan* m_spans;
  int m_spanCount;
  uint64_t m_stepsLeft;
  const unsigned char* m_input = nullptr;
  MatchStack<Choice, 32> m_choices;
  MatchStack<GroupMark, 32> m_trail;
};

// The node matcher, from node s to OP_END. Returns 1 on a match, 0 on none, or a negative
// code. A failure inside an alternative, a repetition or a group only ends that try; an error
// is returned as such only when it happens outside all of them.
int Matcher::Run(const unsigned char* s) {
  bool passedGroup = false;
  for (;;) {
    int error = 0;
    if (s == nullptr) {
      error = RegexpFail("corrupted pointers", REGEXP_INTERNAL);
    } else if (m_stepsLeft-- == 0) {
      return REGEXP_STEP_LIMIT;
    } else {
      const unsigned char code = Code(s);
      const unsigned char* next = NextNode(s);
      const unsigned char c = *m_input;
      if (IsGroupOpen(code) || IsGroupClose(code)) {
        passedGroup = true;
        const int group = GroupNumber(s);
        if (group >= 0 && group < m_spanCount) {
          const GroupMark mark{group, IsGroupClose(code),
                               static_cast<int32_t>(m_input - m_subject)};
          if (!m_trail.Push(mark)) return RegexpFail("out of space", REGEXP_OUT_OF_MEMORY);
        }
        s = next;
        continue;
      }
      switch (code) {
        case OP_END:
          RecordGroups();
          return 1;
        case OP_SUBJECT_START:
          if (m_input != m_subject) break;
          s = next;
          continue;
        case OP_SUBJECT_END:
          if (c != '\0') break;
          s = next;
          continue;
        case OP_ANY:
          if (c == '\0') break;
          ++m_input;
          s = next;
          continue;
        case OP_IN_SET:
        case OP_NOT_IN_SET: {
          if (c == '\0') break;
          const bool member = std::strchr(reinterpret_cast<const char*>(Operand(s)), c) != nullptr;
          if (member != (code == OP_IN_SET)) break;
          ++m_input;
          s = next;
          continue;
        }
        case OP_CLASS:
          if (c == '\0' || !InClass(Operand(s)[0], c)) break;
          ++m_input;
          s = next;
          continue;
        case OP_WORD_START:
          if (!IsWordChar(c)) break;
          if (m_input != m_subject && IsWordChar(m_input[-1])) break;
          s = next;
          continue;
        case OP_WORD_END:
          if (IsWordChar(c)) break;
          s = next;
          continue;
        case OP_LITERAL: {
          const unsigned char* text = Operand(s);
          const unsigned char* input = m_input;
          while (*text != '\0' && *text == *input) ++text, ++input;
          if (*text != '\0') break;
          m_input = input;
          s = next;
          continue;
        }
        case OP_EMPTY:
        case OP_LOOP_BACK:
          s = next;
          continue;
        case OP_ALTERNATIVE: {
          if (next == nullptr || Code(next) != OP_ALTERNATIVE) {
            s = Operand(s);  // the only alternative
            continue;
          }
          if (RevisitsChoice(s)) break;
          const Choice choice{s, next, m_input, m_trail.Size(), 0, -1, false, kAlternativeChoice};
          if (!m_choices.Push(choice)) return RegexpFail("out of space", REGEXP_OUT_OF_MEMORY);
          s = Operand(s);
          continue;
        }
        case OP_REPEAT_ANY:
        case OP_REPEAT_ONE: {
          const ptrdiff_t minimum = code == OP_REPEAT_ONE ? 1 : 0;
          const int stopByte = StopByte(next);
          const bool stopEndsRun =
              stopByte >= 0 && !MatchesByte(Operand(s), static_cast<unsigned char>(stopByte));
          const ptrdiff_t count = HighestCount(m_input, CountRepeats(Operand(s), m_input),
                                               minimum, stopByte, stopEndsRun);
          if (count < minimum) break;
          const Choice choice{s, nullptr, m_input, m_trail.Size(), count - 1, stopByte,
                              stopEndsRun, kRepeatChoice};
          if (!m_choices.Push(choice)) return RegexpFail("out of space", REGEXP_OUT_OF_MEMORY);
          m_input += count;
          s = next;
          continue;
        }
        default:
          error = RegexpFail("regexp corruption", REGEXP_INTERNAL);
          break;
      }
    }
    // This path failed: go back to the latest choice with an option left.
    if (error < 0 && m_choices.Empty()) return passedGroup ? 0 : error;
    if (!Backtrack(&s)) return 0;
  }
}

// Resumes the latest choice that has an option left: restores its input and trail and sets
// s to where the path continues. False when no choice has anything left.
bool Matcher::Backtrack(const unsigned char** s) {
  while (!m_choices.Empty()) {
    Choice& choice = m_choices.Top();
    m_trail.Truncate(choice.trailHeight);
    if (choice.kind == kAlternativeChoice) {
      const unsigned char* alternative = choice.pending;
      if (alternative != nullptr && Code(alternative) == OP_ALTERNATIVE) {
        choice.pending = NextNode(alternative);
        m_input = choice.input;
        *s = Operand(alternative);
        return true;
      }
    } else {
      const ptrdiff_t minimum = Code(choice.origin) == OP_REPEAT_ONE ? 1 : 0;
      const ptrdiff_t count = HighestCount(choice.input, choice.count, minimum, choice.stopByte,
                                           choice.stopEndsRun);
      if (count >= minimum) {
        choice.count = count - 1;
        m_input = choice.input + count;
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
bool Matcher::RevisitsChoice(const unsigned char* alternative) const {
  for (size_t i = m_choices.Size(); i-- > 0;) {
    const Choice& choice = m_choices[i];
    if (choice.input != m_input) return false;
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

// The first node that every path of the program meets, looking through single alternatives
// and group openings, which consume nothing.
const unsigned char* LeadNode(const regexp& re) {
  const unsigned char* node = re.program + 1;
  for (int hops = 0; node != nullptr && hops < 16; ++hops) {
    const unsigned char code = Code(node);
    if (code == OP_ALTERNATIVE) {
      const unsigned char* next = NextNode(node);
      if (next != nullptr && Code(next) == OP_ALTERNATIVE) return node;
      node = Operand(node);
    } else if (IsGroupOpen(code)) {
      node = NextNode(node);
    } else {
      return node;
    }
  }
  return node;
}

// Attempts at offsets 0, 1, 2, ... up to the terminating NUL; the first result that is not 0.
// Offset 0 is always tried, so a failed search leaves every span unset. Later offsets where
// the attempt is bound to fail are skipped:
// - a lead OP_SUBJECT_START fails everywhere but at offset 0;
// - a lead literal fails where its first byte does not stand;
// - after a lead repetition failed at offset k, an attempt inside the run it counted could
//   only try positions the failed attempt already tried from the same node, so the search
//   goes on after the run;
// - a lead repetition of at least one node fails where that node does not match.
int SearchEveryOffset(const regexp& re, const unsigned char* subject, Matcher& matcher) {
  const unsigned char* lead = LeadNode(re);
  const unsigned char leadCode = lead != nullptr ? Code(lead) : static_cast<unsigned char>(OP_END);
  if (leadCode == OP_SUBJECT_START) return matcher.Attempt(0);
  const bool leadRepeats = (leadCode == OP_REPEAT_ANY || leadCode == OP_REPEAT_ONE) &&
                           IsCountable(Operand(lead));
  const bool leadNeedsOne = leadRepeats && leadCode == OP_REPEAT_ONE;
  const unsigned char leadByte = leadCode == OP_LITERAL ? Operand(lead)[0] : 0;
  size_t offset = 0;
  for (;;) {
    const int result = matcher.Attempt(offset);
    if (result != 0) return result;
    const size_t run =
        leadRepeats ? static_cast<size_t>(CountRepeats(Operand(lead), subject + offset)) : 0;
    if (subject[offset + run] == '\0') return 0;
    offset += run + 1;
    if (leadByte != '\0') {
      const char* found = std::strchr(reinterpret_cast<const char*>(subject + offset), leadByte);
      if (found == nullptr) return 0;
      offset = static_cast<size_t>(reinterpret_cast<const unsigned char*>(found) - subject);
    } else if (leadNeedsOne) {
      offset += CountNonMatching(Operand(lead), subject + offset);
      if (subject[offset] == '\0') return 0;
    }
  }
}

}  // namespace

int RegexecWithStepLimit(const regexp* re, const char* subject, int spanCount, MatchSpan* spans,
                         uint64_t stepLimit) {
  if (re == nullptr || subject == nullptr) {
    return RegexpFail("NULL argument to regexec", REGEXP_INVALID_ARGUMENT);
  }
  if (re->program[0] != kMarker) return RegexpFail("corrupted regexp", REGEXP_INVALID_ARGUMENT);
  if (re->mustText != nullptr &&
      std::strstr(subject, reinterpret_cast<const char*>(re->mustText)) == nullptr) {
    return 0;
  }
  const unsigned char* text = reinterpret_cast<const unsigned char*>(subject);
  Matcher matcher(*re, text, spanCount, spans, stepLimit);
  if (re->anchored) return matcher.Attempt(0);
  if (re->startChar != '\0') {
    // Offset 0, then every later offset that holds startChar; errors count as failure.
    const unsigned char* candidate = text;
    for (;;) {
      const int result = matcher.Attempt(static_cast<size_t>(candidate - text));
      if (result > 0 || EndsSearch(result)) return result;
      if (*candidate == '\0') return 0;
      candidate = reinterpret_cast<const unsigned char*>(
          std::strchr(reinterpret_cast<const char*>(candidate + 1), re->startChar));
      if (candidate == nullptr) return 0;
    }
  }
  return SearchEveryOffset(*re, text, matcher);
}

int regexec(const regexp* re, const char* subject, int spanCount, MatchSpan* spans) {
  return RegexecWithStepLimit(re, subject, spanCount, spans, UINT64_MAX);
}

}  // namespace vornel
