// libFuzzer target for the regular-expression engine and CRegExp. The input is a pattern, a
// NUL byte and a subject (the subject ends at its own first NUL). Every pattern must either
// compile or fail with one of the engine's codes; every match must stay inside the subject
// and the spans provided, and give the same result whatever number of spans is provided.
// Matching runs under a step budget, because backtracking over nested repetitions may take
// time exponential in the subject length, as the engine allows.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "text/regexp.h"
#include "text/regexp_engine.h"

namespace {

constexpr uint64_t kStepLimit = 200000;
constexpr vornel::MatchSpan kSentinel{0x5EED, 0x5EED};

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

bool IsEngineCode(int code) {
  return (code >= vornel::REGEXP_BAD_ESCAPE && code <= vornel::REGEXP_INVALID_ARGUMENT) ||
         code == vornel::REGEXP_INTERNAL;
}

void CheckSpans(const std::vector<vornel::MatchSpan>& spans, int slotCount, int32_t length) {
  const vornel::MatchSpan& whole = spans[0];
  Check(0 <= whole.start && whole.start <= whole.end && whole.end <= length);
  for (int i = 1; i < slotCount; ++i) {
    const vornel::MatchSpan& span = spans[static_cast<size_t>(i)];
    if (span.start == -1 && span.end == -1) continue;
    Check(whole.start <= span.start && span.start <= span.end && span.end <= whole.end);
  }
  Check(spans[static_cast<size_t>(slotCount)].start == kSentinel.start);
  Check(spans[static_cast<size_t>(slotCount)].end == kSentinel.end);
}

// Returns whether matching finished within the step budget.
bool FuzzEngine(const std::string& pattern, const char* subject) {
  vornel::regexp* re = nullptr;
  const int compiled = vornel::regcompile(&re, pattern.c_str());
  if (compiled != 0) {
    Check(IsEngineCode(compiled) && re == nullptr);
    return true;
  }
  const int slotCount = vornel::re_nsubexp(re);
  Check(slotCount >= 1 && slotCount <= 128 && slotCount == re->slotCount);

  std::vector<vornel::MatchSpan> spans(static_cast<size_t>(slotCount) + 1, kSentinel);
  const int result = vornel::RegexecWithStepLimit(re, subject, slotCount, spans.data(), kStepLimit);
  Check(result == 0 || result == 1 || result == vornel::REGEXP_STEP_LIMIT);
  if (result == 1) {
    CheckSpans(spans, slotCount, static_cast<int32_t>(std::strlen(subject)));
    // The whole-match span does not depend on how many spans are provided.
    vornel::MatchSpan whole[2] = {kSentinel, kSentinel};
    Check(vornel::RegexecWithStepLimit(re, subject, 1, whole, kStepLimit) == 1);
    Check(whole[0].start == spans[0].start && whole[0].end == spans[0].end);
    Check(whole[1].start == kSentinel.start);
  }
  if (result != vornel::REGEXP_STEP_LIMIT) {
    Check(vornel::RegexecWithStepLimit(re, subject, 0, nullptr, kStepLimit) == result);
  }
  vornel::regrelease(re);
  return result != vornel::REGEXP_STEP_LIMIT;
}

void FuzzObject(const std::string& pattern, const std::string& subject) {
  const size_t length = std::strlen(subject.c_str());
  try {
    vornel::CRegExp re(pattern);
    re.Match(subject);
    for (unsigned i = 0; i <= re.SpanCount(); ++i) {
      Check(re.Group(i).size() <= length);
    }
  } catch (const vornel::CRegExpException& e) {
    Check(IsEngineCode(e.Code()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string pattern = input.substr(0, split);
  const std::string subject = split == std::string::npos ? std::string() : input.substr(split + 1);
  // The object matches without a budget, so only where the engine finished within one.
  if (FuzzEngine(pattern, subject.c_str())) FuzzObject(pattern, subject);
  return 0;
}
