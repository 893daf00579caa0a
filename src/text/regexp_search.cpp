// regexec: where to try the compiled program in the subject. A subject without mustText is
// rejected at once, an anchored program gets one attempt, a known startChar limits the
// attempts to offset 0 and the offsets that hold it, and otherwise every offset is tried
// except those where the attempt is bound to fail.
#include <cstring>

#include "text/regexp_engine.h"
#include "text/regexp_matcher.h"
#include "text/regexp_program.h"

namespace vornel {

using namespace regexp_program;
using namespace regexp_match;

namespace {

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
        leadRepeats ? static_cast<size_t>(regrepeat(Operand(lead), subject + offset)) : 0;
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
