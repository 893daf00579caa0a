// Differential test of the regular-expression engine against PCRE2 and the C library's
// regcomp/regexec, on random patterns built from the syntax the three share: literals, ".",
// sets without classes, groups, "|", "*", "+", "?", and "^" and "$" at the ends of the pattern.
//
// PCRE2 (8-bit, DOTALL, DOLLAR_ENDONLY) is a leftmost-first backtracker like the engine, so
// the two must agree on whether a pattern matches and on every span. The C library's engine
// is leftmost-longest, so it must agree on whether a pattern matches and where the match
// begins (the leftmost offset at which any match exists), not on the spans.
//
// The generator leaves out what the three read differently:
// - escapes (the engine's backslash classes and word boundaries are its own);
// - "*" and "+" on anything that can match the empty string (the engine rejects them);
// - a "-" right after a range inside a set ("[a-c-e]" is a second range here, a literal "-"
//   for PCRE2);
// - quantified "^" and "$", "{" and quantifiers in a row (PCRE2 reads "a+?" as lazy);
// - NUL bytes in the subject (the engine ends the subject there).
//
// Cases where either engine runs out of its step budget (exponential backtracking) are skipped
// and listed. VORNEL_DIFF_CASES sets the number of patterns (default 10000, six subjects each)
// and VORNEL_DIFF_SEED the seed.
#include <gtest/gtest.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <regex.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "text/regexp_engine.h"

namespace vornel {
namespace {

constexpr int kSubjectsPerPattern = 6;

// Nested repetitions can backtrack for a time exponential in the subject length, in the engine
// as in PCRE2. Both give up after this many steps and the case is skipped.
constexpr uint64_t kStepLimit = 1000000;

uint64_t EnvironmentNumber(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  return std::strtoull(text, nullptr, 10);
}

// Random patterns of the shared syntax, with the engine's notion of width tracked so that
// "*" and "+" only ever apply to parts that cannot match the empty string.
class PatternGenerator {
 public:
  explicit PatternGenerator(uint64_t seed) : m_rng(seed) {}

  std::string Pattern() {
    std::string pattern;
    if (Chance(20)) pattern += '^';
    pattern += Alternatives(0).text;
    if (Chance(20)) pattern += '$';
    return pattern;
  }

  std::string Subject() {
    static const char kAlphabet[] = "aaabbbccd;\n";
    std::string subject;
    const int length = Uniform(0, 10);
    for (int i = 0; i < length; ++i) subject += kAlphabet[Uniform(0, sizeof kAlphabet - 2)];
    return subject;
  }

 private:
  struct Fragment {
    std::string text;
    bool width;  // cannot match the empty string
  };

  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); }
  bool Chance(int percent) { return Uniform(0, 99) < percent; }

  Fragment Alternatives(int depth) {
    Fragment result = Sequence(depth);
    const int more = Chance(30) ? Uniform(1, 2) : 0;
    for (int i = 0; i < more; ++i) {
      const Fragment next = Sequence(depth);
      result.text += "|" + next.text;
      result.width = result.width && next.width;
    }
    return result;
  }

  Fragment Sequence(int depth) {
    Fragment result{"", false};
    const int pieces = Uniform(depth == 0 ? 1 : 0, 4);
    for (int i = 0; i < pieces; ++i) {
      const Fragment piece = Piece(depth);
      result.text += piece.text;
      result.width = result.width || piece.width;
    }
    return result;
  }

  Fragment Piece(int depth) {
    Fragment atom = Atom(depth);
    const int roll = Uniform(0, 99);
    if (roll < 50) return atom;
    if (roll < 65 || !atom.width) return Fragment{atom.text + "?", false};
    if (roll < 85) return Fragment{atom.text + "*", false};
    return Fragment{atom.text + "+", true};
  }

  Fragment Atom(int depth) {
    const int roll = Uniform(0, 99);
    if (roll < 45 || (roll >= 80 && depth >= 3)) {
      static const char kLiterals[] = "abc";
      return Fragment{std::string(1, kLiterals[Uniform(0, 2)]), true};
    }
    if (roll < 55) return Fragment{".", true};
    if (roll < 80) return Fragment{Set(), true};
    const Fragment inner = Alternatives(depth + 1);
    return Fragment{"(" + inner.text + ")", inner.width};
  }

  std::string Set() {
    static const char kMembers[] = "abcd;\n";
    std::string set = "[";
    if (Chance(30)) set += '^';
    if (Chance(10)) set += ']';
    const int items = Uniform(1, 3);
    for (int i = 0; i < items; ++i) {
      if (Chance(30)) {
        char low = kMembers[Uniform(0, 3)];
        char high = kMembers[Uniform(0, 3)];
        if (low > high) std::swap(low, high);
        set += std::string(1, low) + "-" + high;
      } else {
        set += kMembers[Uniform(0, sizeof kMembers - 2)];
      }
    }
    if (Chance(10)) set += '-';
    return set + "]";
  }

  std::mt19937_64 m_rng;
};

struct EngineResult {
  int result = 0;
  std::vector<MatchSpan> spans;
};

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

std::string Describe(const std::vector<MatchSpan>& spans) {
  std::ostringstream out;
  for (const MatchSpan& s : spans) out << "(" << s.start << "," << s.end << ")";
  return out.str();
}

class Engine {
 public:
  explicit Engine(const std::string& pattern) {
    if (regcompile(&m_re, pattern.c_str()) != 0) m_re = nullptr;
  }
  ~Engine() { regrelease(m_re); }
  bool Compiled() const { return m_re != nullptr; }
  int SlotCount() const { return m_re->slotCount; }

  EngineResult Match(const std::string& subject) const {
    EngineResult r;
    r.spans.assign(static_cast<size_t>(m_re->slotCount), MatchSpan{-1, -1});
    r.result = RegexecWithStepLimit(m_re, subject.c_str(), m_re->slotCount, r.spans.data(),
                                    kStepLimit);
    return r;
  }

 private:
  regexp* m_re = nullptr;
};

class Pcre2Pattern {
 public:
  explicit Pcre2Pattern(const std::string& pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), pattern.size(),
                           PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY, &error, &offset, nullptr);
    if (m_code != nullptr) m_data = pcre2_match_data_create_from_pattern(m_code, nullptr);
    m_context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(m_context, kStepLimit);
  }
  ~Pcre2Pattern() {
    pcre2_match_context_free(m_context);
    pcre2_match_data_free(m_data);
    pcre2_code_free(m_code);
  }
  bool Compiled() const { return m_code != nullptr; }
  int SlotCount() const {
    uint32_t captures = 0;
    pcre2_pattern_info(m_code, PCRE2_INFO_CAPTURECOUNT, &captures);
    return static_cast<int>(captures) + 1;
  }

  // 1 with spans, 0 for no match, or PCRE2's negative error code when it gave up.
  EngineResult Match(const std::string& subject) const {
    EngineResult r;
    const int rc = pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(subject.c_str()),
                               subject.size(), 0, 0, m_data, m_context);
    if (rc == PCRE2_ERROR_NOMATCH) return r;
    if (rc < 0) {
      r.result = rc;
      return r;
    }
    r.result = 1;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(m_data);
    const int slots = SlotCount();
    for (int i = 0; i < slots; ++i) {
      const PCRE2_SIZE start = ovector[2 * i];
      const PCRE2_SIZE end = ovector[2 * i + 1];
      r.spans.push_back(start == PCRE2_UNSET
                            ? MatchSpan{-1, -1}
                            : MatchSpan{static_cast<int32_t>(start), static_cast<int32_t>(end)});
    }
    return r;
  }

 private:
  pcre2_code* m_code = nullptr;
  pcre2_match_data* m_data = nullptr;
  pcre2_match_context* m_context = nullptr;
};

class PosixPattern {
 public:
  explicit PosixPattern(const std::string& pattern)
      : m_compiled(regcomp(&m_regex, pattern.c_str(), REG_EXTENDED) == 0) {}
  ~PosixPattern() {
    if (m_compiled) regfree(&m_regex);
  }
  bool Compiled() const { return m_compiled; }

  // The offset where the leftmost match begins, or -1 when there is none.
  int MatchStart(const std::string& subject) const {
    regmatch_t match[1];
    if (::regexec(&m_regex, subject.c_str(), 1, match, 0) != 0) return -1;
    return static_cast<int>(match[0].rm_so);
  }

 private:
  regex_t m_regex;
  bool m_compiled;
};

struct Findings {
  int cases = 0;
  int total = 0;
  int skipped = 0;
  std::vector<std::string> disagreements;
  std::vector<std::string> skips;

  void Add(const std::string& text) {
    if (disagreements.size() < 20) disagreements.push_back(text);
    ++total;
  }
  void Skip(const std::string& text) {
    if (skips.size() < 5) skips.push_back(text);
    ++skipped;
  }
};

uint64_t CaseCount() { return EnvironmentNumber("VORNEL_DIFF_CASES", 10000); }
uint64_t Seed() { return EnvironmentNumber("VORNEL_DIFF_SEED", 20240611); }

void ReportFindings(const Findings& f, const char* other) {
  std::ostringstream out;
  out << f.total << " disagreements with " << other << " in " << f.cases << " cases ("
      << f.skipped << " skipped), seed " << Seed() << ":\n";
  for (const std::string& d : f.disagreements) out << "  " << d << "\n";
  EXPECT_EQ(f.total, 0) << out.str();
  std::cout << "[ compared ] " << f.cases << " cases with " << other << ", " << f.skipped
            << " skipped\n";
  for (const std::string& s : f.skips) std::cout << "[ skipped  ] " << s << "\n";
}

TEST(RegexpDifferential, AgreesWithPcre2OnMatchAndEverySpan) {
  PatternGenerator generator(Seed());
  Findings findings;
  const uint64_t patterns = CaseCount();
  for (uint64_t n = 0; n < patterns; ++n) {
    const std::string pattern = generator.Pattern();
    const Engine engine(pattern);
    const Pcre2Pattern pcre(pattern);
    if (!engine.Compiled() || !pcre.Compiled()) {
      findings.Add("/" + Escaped(pattern) + "/ compiles: engine " +
                   std::to_string(engine.Compiled()) + ", PCRE2 " + std::to_string(pcre.Compiled()));
      continue;
    }
    if (engine.SlotCount() != pcre.SlotCount()) {
      findings.Add("/" + Escaped(pattern) + "/ slot counts differ");
      continue;
    }
    for (int s = 0; s < kSubjectsPerPattern; ++s) {
      const std::string subject = generator.Subject();
      const EngineResult ours = engine.Match(subject);
      const EngineResult theirs = pcre.Match(subject);
      ++findings.cases;
      if (ours.result == REGEXP_STEP_LIMIT) {
        findings.Skip("/" + Escaped(pattern) + "/ on \"" + Escaped(subject) +
                      "\": engine step limit");
        continue;
      }
      if (theirs.result < 0) {
        PCRE2_UCHAR message[120];
        pcre2_get_error_message(theirs.result, message, sizeof message);
        findings.Skip("/" + Escaped(pattern) + "/ on \"" + Escaped(subject) + "\": PCRE2 " +
                      reinterpret_cast<const char*>(message));
        continue;
      }
      const bool same = ours.result == theirs.result &&
                        (ours.result == 0 || Describe(ours.spans) == Describe(theirs.spans));
      if (!same) {
        findings.Add("/" + Escaped(pattern) + "/ on \"" + Escaped(subject) + "\": engine " +
                     std::to_string(ours.result) + " " + Describe(ours.spans) + ", PCRE2 " +
                     std::to_string(theirs.result) + " " + Describe(theirs.spans));
      }
    }
  }
  ReportFindings(findings, "PCRE2");
}

TEST(RegexpDifferential, AgreesWithRegexecOnMatchAndWhereItBegins) {
  PatternGenerator generator(Seed());
  Findings findings;
  const uint64_t patterns = CaseCount();
  for (uint64_t n = 0; n < patterns; ++n) {
    const std::string pattern = generator.Pattern();
    const Engine engine(pattern);
    const PosixPattern posix(pattern);
    if (!engine.Compiled()) {
      findings.Add("/" + Escaped(pattern) + "/ does not compile");
      continue;
    }
    for (int s = 0; s < kSubjectsPerPattern; ++s) {
      const std::string subject = generator.Subject();
      ++findings.cases;
      if (!posix.Compiled()) {
        findings.Skip("/" + Escaped(pattern) + "/: regcomp rejects it");
        continue;
      }
      const EngineResult ours = engine.Match(subject);
      if (ours.result == REGEXP_STEP_LIMIT) {
        findings.Skip("/" + Escaped(pattern) + "/ on \"" + Escaped(subject) +
                      "\": engine step limit");
        continue;
      }
      const int ourStart = ours.result == 1 ? ours.spans[0].start : -1;
      const int theirStart = posix.MatchStart(subject);
      if (ours.result < 0 || ourStart != theirStart) {
        findings.Add("/" + Escaped(pattern) + "/ on \"" + Escaped(subject) + "\": engine " +
                     std::to_string(ours.result) + " at " + std::to_string(ourStart) +
                     ", regexec at " + std::to_string(theirStart));
      }
    }
  }
  ReportFindings(findings, "regexec");
}

}  // namespace
}  // namespace vornel
