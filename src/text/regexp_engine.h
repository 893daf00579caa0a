// The regular-expression engine: compiles a pattern text into one block holding a program of
// nodes, and matches that program against NUL-terminated subjects by backtracking.
// Only the pattern object (CRegExp) uses it.
#pragma once

#include <cstdint>

#include "text/regexp_errors.h"

namespace vornel {

// A compiled pattern: one heap block from regcompile, released by regrelease, never changed
// by matching. The program bytes follow the header in the same block.
struct regexp {
  int32_t slotCount;              // number of groups plus one (slot 0 is the whole match)
  unsigned char startChar;        // byte every match begins with, or 0 when none is known
  unsigned char anchored;         // 1 when a match can begin only at the start of the subject
  const unsigned char* mustText;  // literal inside program that every match contains, or null
  int32_t mustLength;             // length of mustText, 0 when there is none
  unsigned char program[1];       // marker 0x9C, then the nodes; as long as the sizing pass said
};

// Byte offsets of a match or a group within the subject: [start, end). (-1, -1) is unset.
struct MatchSpan {
  int32_t start;
  int32_t end;
};

// Compiles pattern. On success stores the new block in *result and returns 0; on failure
// returns a negative code, leaves *result untouched and keeps no block.
int regcompile(regexp** result, const char* pattern);

// Matches re anywhere in subject. Returns 1 on a match, 0 when there is none, a negative code
// on error. After a match span 0 is the whole match and span n group n, for n < spanCount;
// groups that took no part hold (-1, -1). Nothing is written at or past spanCount.
int regexec(const regexp* re, const char* subject, int spanCount, MatchSpan* spans);

// As regexec, but gives up with REGEXP_STEP_LIMIT once the matcher has taken stepLimit node
// steps. For harnesses that feed arbitrary patterns, whose backtracking can take time
// exponential in the subject length.
int RegexecWithStepLimit(const regexp* re, const char* subject, int spanCount, MatchSpan* spans,
                         uint64_t stepLimit);

// slotCount of re (at least 1), or -1 when re is absent or damaged.
int re_nsubexp(const regexp* re);

// Releases a block from regcompile. Accepts null.
void regrelease(regexp* re);

}  // namespace vornel
