// Tests of the regular-expression engine: program layout, optimisation data, matching and
// group spans for every syntax element, every failure with its code and diagnostic text, and
// matching of deep subjects and damaged programs.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "text/regexp_engine.h"
#include "text/regexp_program.h"

namespace vornel {
namespace {

using Bytes = std::vector<unsigned char>;

struct Releaser {
  void operator()(regexp* re) const { regrelease(re); }
};
using Program = std::unique_ptr<regexp, Releaser>;

Program Compile(const std::string& pattern) {
  regexp* re = nullptr;
  const int rc = regcompile(&re, pattern.c_str());
  EXPECT_EQ(rc, 0) << "pattern: " << pattern;
  return Program(rc == 0 ? re : nullptr);
}

// Collects the texts the engine gives its diagnostic hook on this thread.
class DiagLog {
 public:
  DiagLog() : m_sink(&DiagLog::Receive, this) {}
  const std::vector<std::string>& Texts() const { return m_texts; }

 private:
  static void Receive(void* context, const char* text) {
    static_cast<DiagLog*>(context)->m_texts.emplace_back(text);
  }
  std::vector<std::string> m_texts;
  ScopedRegdiagSink m_sink;
};

Bytes ProgramBytes(const regexp& re, size_t length) {
  return Bytes(re.program, re.program + length);
}

// ---------------------------------------------------------------------------------------
// Program layout, derived by hand from the node format.

struct LayoutCase {
  const char* pattern;
  Bytes program;
};

class ProgramLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ProgramLayout, MatchesHandDerivedBytes) {
  const LayoutCase& c = GetParam();
  Program re = Compile(c.pattern);
  ASSERT_TRUE(re);
  EXPECT_EQ(ProgramBytes(*re, c.program.size()), c.program);
}

INSTANTIATE_TEST_SUITE_P(
    HandDerived, ProgramLayout,
    ::testing::Values(
        // marker | ALT -> END | LITERAL "a" -> END | END
        LayoutCase{"a", {0x9C, 6, 0, 8, 8, 0, 5, 'a', 0, 0, 0, 0}},
        // An empty pattern: the alternative holds an OP_EMPTY.
        LayoutCase{"", {0x9C, 6, 0, 6, 9, 0, 3, 0, 0, 0}},
        // "b*" on a simple atom: OP_REPEAT_ANY inserted before the literal, which keeps no next.
        LayoutCase{"ab*", {0x9C, 6, 0, 16, 8, 0, 5, 'a', 0, 10, 0, 8, 8, 0, 0, 'b', 0, 0, 0, 0}},
        // Two top-level alternatives, each chained to OP_END.
        LayoutCase{"a|bc",
                   {0x9C, 6, 0, 8, 8, 0, 14, 'a', 0, 6, 0, 9, 8, 0, 6, 'b', 'c', 0, 0, 0, 0}},
        // "?": A(ALT) -> ALT -> EMPTY, the literal inside A also leads to the EMPTY.
        LayoutCase{"x?",
                   {0x9C, 6, 0, 17, 6, 0, 8, 8, 0, 8, 'x', 0, 6, 0, 3, 9, 0, 3, 0, 0, 0}},
        // "+" on a group: OPEN ALT LIT CLOSE, then B(ALT) whose operand loops back 17 bytes to
        // the group opening, then ALT EMPTY.
        LayoutCase{"(a)+", {0x9C, 6, 0, 29, 21, 0, 3, 6, 0, 8, 8, 0, 5, 'a', 0, 31, 0, 3,
                            6, 0, 6, 7, 0, 17, 6, 0, 3, 9, 0, 3, 0, 0, 0}},
        // "*" on a group: A(ALT) inserted before the group; the loop-back returns to A.
        LayoutCase{"(b)*", {0x9C, 6, 0, 29, 6, 0, 20, 21, 0, 3, 6, 0, 8, 8, 0, 5, 'b', 0,
                            31, 0, 3, 7, 0, 17, 6, 0, 3, 9, 0, 3, 0, 0, 0}},
        // "+" on a set: OP_REPEAT_ONE before the member list "abc".
        LayoutCase{"[a-c]+d", {0x9C, 6, 0, 18, 11, 0, 10, 4, 0, 0, 'a', 'b', 'c', 0, 8, 0, 5,
                               'd', 0, 0, 0, 0}},
        // Negated set with "]" first and "-" last; class and word-boundary escapes.
        LayoutCase{"[^]-]\\d\\<", {0x9C, 6, 0, 16, 5, 0, 6, ']', '-', 0, 12, 0, 4, 4, 13, 0, 3,
                                   0, 0, 0}},
        // An escaped ordinary character is a one-byte literal; "^" and "$" take no operand.
        LayoutCase{"^\\t$", {0x9C, 6, 0, 14, 1, 0, 3, 8, 0, 5, 't', 0, 2, 0, 3, 0, 0, 0}}));

TEST(ProgramLayout, AnswerPatternIsFiveGroupsOfRepeatedNegatedSets) {
  // Each group at base b: OPEN(b) ALT(b+3) REPEAT_ONE(b+6) NOT_IN_SET ";"(b+9) CLOSE(b+14),
  // then a ";" literal at b+17 and the next group at b+22.
  Bytes expected = {0x9C, 6, 0, 108};
  for (int group = 1; group <= 5; ++group) {
    const Bytes part = {static_cast<unsigned char>(20 + group), 0, 3, 6, 0, 11, 11, 0, 8,
                        5, 0, 0, ';', 0, static_cast<unsigned char>(30 + group), 0, 3};
    expected.insert(expected.end(), part.begin(), part.end());
    if (group < 5) expected.insert(expected.end(), {8, 0, 5, ';', 0});
  }
  expected.insert(expected.end(), {0, 0, 0});
  ASSERT_EQ(expected.size(), 112u);
  Program re = Compile("([^;]+);([^;]+);([^;]+);([^;]+);([^;]+)");
  ASSERT_TRUE(re);
  EXPECT_EQ(ProgramBytes(*re, expected.size()), expected);
  EXPECT_EQ(re->slotCount, 6);
  EXPECT_EQ(re->startChar, 0);
  EXPECT_EQ(re->anchored, 0);
  // The last of the four equally long ";" literals.
  EXPECT_EQ(re->mustText, re->program + 90);
  EXPECT_EQ(re->mustLength, 1);
}

TEST(ProgramLayout, TenthGroupCarriesItsNumberInAByte) {
  // Nine empty groups of 12 bytes each (OPEN ALT EMPTY CLOSE) use the folded codes 21..29 and
  // 31..39; the tenth is code 20 and code 30 each followed by the byte 10.
  Bytes expected = {0x9C, 6, 0, 127};
  for (int group = 1; group <= 9; ++group) {
    const Bytes part = {static_cast<unsigned char>(20 + group), 0, 3, 6, 0, 6, 9, 0, 3,
                        static_cast<unsigned char>(30 + group), 0, 3};
    expected.insert(expected.end(), part.begin(), part.end());
  }
  expected.insert(expected.end(), {20, 0, 4, 10, 6, 0, 8, 8, 0, 5, 'z', 0, 30, 0, 4, 10, 0, 0, 0});
  ASSERT_EQ(expected.size(), 131u);
  Program re = Compile("()()()()()()()()()(z)");
  ASSERT_TRUE(re);
  EXPECT_EQ(ProgramBytes(*re, expected.size()), expected);
  EXPECT_EQ(re->slotCount, 11);
}

TEST(ProgramLayout, OffsetsAboveOneByteAreStoredHighPartFirst) {
  const std::string longLiteral(300, 'x');
  Program re = Compile(longLiteral + "|b");
  ASSERT_TRUE(re);
  // ALT at 1 leads 307 bytes on to the second ALT; the literal at 4 leads 312 bytes to END.
  EXPECT_EQ(ProgramBytes(*re, 7), (Bytes{0x9C, 6, 0x01, 0x33, 8, 0x01, 0x38}));
  EXPECT_EQ(ProgramBytes(*re, 319).back(), 0);
  EXPECT_EQ(Bytes(re->program + 308, re->program + 319),
            (Bytes{6, 0, 8, 8, 0, 5, 'b', 0, 0, 0, 0}));
}

TEST(ProgramLayout, RangesAreExpandedAndMayShareAnEndPoint) {
  Program re = Compile("[a-c-e]");
  ASSERT_TRUE(re);
  EXPECT_EQ(ProgramBytes(*re, 13), (Bytes{0x9C, 6, 0, 12, 4, 0, 9, 'a', 'b', 'c', 'd', 'e', 0}));
}

// ---------------------------------------------------------------------------------------
// Optimisation data.

struct OptimisationCase {
  const char* pattern;
  int slotCount;
  unsigned char startChar;
  unsigned char anchored;
  const char* mustText;  // null when there is none
};

class OptimisationData : public ::testing::TestWithParam<OptimisationCase> {};

TEST_P(OptimisationData, IsDerivedFromTheSingleTopLevelAlternative) {
  const OptimisationCase& c = GetParam();
  Program re = Compile(c.pattern);
  ASSERT_TRUE(re);
  EXPECT_EQ(re->slotCount, c.slotCount);
  EXPECT_EQ(re_nsubexp(re.get()), c.slotCount);
  EXPECT_EQ(re->startChar, c.startChar);
  EXPECT_EQ(re->anchored, c.anchored);
  if (c.mustText == nullptr) {
    EXPECT_EQ(re->mustText, nullptr);
    EXPECT_EQ(re->mustLength, 0);
  } else {
    ASSERT_NE(re->mustText, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(re->mustText), c.mustText);
    EXPECT_EQ(re->mustLength, static_cast<int>(std::strlen(c.mustText)));
    // mustText lies inside the program, as the operand of a literal node.
    EXPECT_EQ(re->mustText[-3], regexp_program::OP_LITERAL);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, OptimisationData,
    ::testing::Values(OptimisationCase{"", 1, 0, 0, nullptr},
                      OptimisationCase{"abc", 1, 'a', 0, nullptr},
                      OptimisationCase{"abc*", 1, 'a', 0, nullptr},
                      OptimisationCase{"^abc", 1, 0, 1, nullptr},
                      OptimisationCase{"^\\[(.+)\\]", 2, 0, 1, nullptr},
                      OptimisationCase{"a|b", 1, 0, 0, nullptr},
                      OptimisationCase{"a*bc|d", 1, 0, 0, nullptr},
                      OptimisationCase{"x*abc", 1, 0, 0, "abc"},
                      OptimisationCase{"a*bc*de", 1, 0, 0, "de"},
                      // Equal lengths: the later literal wins.
                      OptimisationCase{"x*ab.cd", 1, 0, 0, "cd"},
                      // Only literals on the main chain count, not those inside groups.
                      OptimisationCase{"(a)+xy(zzzz)", 3, 0, 0, "xy"},
                      OptimisationCase{"x+(abc|abd)", 2, 0, 0, nullptr},
                      // No leading repetition: no mustText even with a literal.
                      OptimisationCase{"(^[^\r\n=# ]+) *= *([^\r\n]+)", 3, 0, 0, nullptr},
                      OptimisationCase{"a?b", 1, 0, 0, nullptr}));

// ---------------------------------------------------------------------------------------
// Matching: result and every span.

struct MatchCase {
  const char* pattern;
  const char* subject;
  int result;
  std::vector<MatchSpan> spans;  // slot 0 first; unset slots as {-1, -1}
};

std::string Describe(const std::vector<MatchSpan>& spans) {
  std::string text;
  for (const MatchSpan& s : spans) text += "(" + std::to_string(s.start) + "," + std::to_string(s.end) + ")";
  return text;
}

class Matching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Matching, GivesResultAndSpans) {
  const MatchCase& c = GetParam();
  Program re = Compile(c.pattern);
  ASSERT_TRUE(re);
  std::vector<MatchSpan> spans(static_cast<size_t>(re->slotCount), MatchSpan{7, 7});
  const int result = regexec(re.get(), c.subject, re->slotCount, spans.data());
  EXPECT_EQ(result, c.result);
  std::vector<MatchSpan> expected = c.spans;
  if (c.result == 0) expected.assign(spans.size(), MatchSpan{-1, -1});
  EXPECT_EQ(Describe(spans), Describe(expected)) << c.pattern << " on \"" << c.subject << "\"";
}

const MatchSpan kUnset{-1, -1};

INSTANTIATE_TEST_SUITE_P(
    SyntaxElements, Matching,
    ::testing::Values(
        // Literals and the empty pattern.
        MatchCase{"", "abc", 1, {{0, 0}}}, MatchCase{"", "", 1, {{0, 0}}},
        MatchCase{"abc", "xxabcx", 1, {{2, 5}}}, MatchCase{"abc", "abxabc", 1, {{3, 6}}},
        MatchCase{"abc", "ab", 0, {}},
        // "." matches any character, line feed included, but not the end.
        MatchCase{".", "\n", 1, {{0, 1}}}, MatchCase{"a.c", "a\nc", 1, {{0, 3}}},
        MatchCase{".", "", 0, {}},
        // "^" and "$" refer to the ends of the subject only.
        MatchCase{"^a", "ba", 0, {}}, MatchCase{"^a", "ab", 1, {{0, 1}}},
        MatchCase{"a^", "a", 0, {}}, MatchCase{"x*^a", "a", 1, {{0, 1}}},
        MatchCase{"x*^a", "xa", 0, {}}, MatchCase{"a$", "a\nb", 0, {}},
        MatchCase{"a$", "a\n", 0, {}}, MatchCase{"a$", "aba", 1, {{2, 3}}},
        MatchCase{"^$", "", 1, {{0, 0}}}, MatchCase{"$", "ab", 1, {{2, 2}}},
        MatchCase{"a$?", "ab", 1, {{0, 1}}},
        // Sets.
        MatchCase{"[]a]", "x]", 1, {{1, 2}}}, MatchCase{"[a-]", "x-", 1, {{1, 2}}},
        MatchCase{"[^-a]", "-ab", 1, {{2, 3}}}, MatchCase{"[^]x]", "]xy", 1, {{2, 3}}},
        MatchCase{"[a-c-e]", "d", 1, {{0, 1}}}, MatchCase{"[a-c-e]", "-", 0, {}},
        MatchCase{"[\\d]", "5\\", 1, {{1, 2}}}, MatchCase{"[\\d]", "d", 1, {{0, 1}}},
        MatchCase{"[^a]", "", 0, {}}, MatchCase{"[^a]", "a\n", 1, {{1, 2}}},
        MatchCase{"[\xe9-\xff]", "a\xf0", 1, {{1, 2}}},
        // A quantifier after a literal applies to its last character alone.
        MatchCase{"abc*", "ab", 1, {{0, 2}}}, MatchCase{"abc*", "abccc", 1, {{0, 5}}},
        MatchCase{"abc+", "ab", 0, {}}, MatchCase{"abc?d", "abd", 1, {{0, 3}}},
        MatchCase{"a*", "", 1, {{0, 0}}}, MatchCase{"a*", "baa", 1, {{0, 0}}},
        MatchCase{"a+", "baa", 1, {{1, 3}}}, MatchCase{"a*b", "aaab", 1, {{0, 4}}},
        MatchCase{".*b", "abab", 1, {{0, 4}}}, MatchCase{"[ab]*c", "abbac", 1, {{0, 5}}},
        // Escapes: classes, word boundaries and ordinary characters.
        MatchCase{"\\d+", "ab12c", 1, {{2, 4}}}, MatchCase{"\\n", "a\n!", 1, {{2, 3}}},
        MatchCase{"\\b", "a b", 1, {{1, 2}}}, MatchCase{"\\t", "xtab", 1, {{1, 2}}},
        MatchCase{"\\.", "a.", 1, {{1, 2}}}, MatchCase{"\\]\\{", "]{", 1, {{0, 2}}},
        MatchCase{"\\>", " x", 1, {{0, 0}}}, MatchCase{"\\>", "ab", 1, {{2, 2}}},
        MatchCase{"\\<", " ab", 1, {{1, 1}}}, MatchCase{"\\<b", "ab b", 1, {{3, 4}}},
        MatchCase{"a\\>", "ab a", 1, {{3, 4}}},
        MatchCase{"\\<*", "ab", 1, {{0, 0}}}, MatchCase{"\\<+", "ab", 0, {}},
        MatchCase{"\\a", "\xe9", 0, {}}, MatchCase{"[\xe9]", "\xe9", 1, {{0, 1}}},
        // Upper-case class letters match the complement of the class.
        MatchCase{"\\D+", "12ab3", 1, {{2, 4}}}, MatchCase{"\\A", "\xe9", 1, {{0, 1}}},
        MatchCase{"\\W", "ab_c-", 1, {{4, 5}}}, MatchCase{"\\S*", "", 1, {{0, 0}}},
        // Alternatives: leftmost offset first, then the first alternative that matches.
        MatchCase{"b|ab", "ab", 1, {{0, 2}}}, MatchCase{"a|ab", "ab", 1, {{0, 1}}},
        MatchCase{"a|", "b", 1, {{0, 0}}}, MatchCase{"x|y|z", "aaz", 1, {{2, 3}}},
        // Groups and their spans.
        MatchCase{"(a)*", "aa", 1, {{0, 2}, {1, 2}}},
        MatchCase{"(a)|b", "b", 1, {{0, 1}, kUnset}},
        MatchCase{"(|a)b", "ab", 1, {{0, 2}, {0, 1}}},
        MatchCase{"()", "x", 1, {{0, 0}, {0, 0}}},
        MatchCase{"(b*)a", "a", 1, {{0, 1}, {0, 0}}},
        MatchCase{"(ab)?c", "c", 1, {{0, 1}, kUnset}},
        MatchCase{"(ab)?c", "abc", 1, {{0, 3}, {0, 2}}},
        MatchCase{"(a|ab)(c|bcd)(d*)", "abcd", 1, {{0, 4}, {0, 1}, {1, 4}, {4, 4}}},
        MatchCase{"((a)|b)+", "ab", 1, {{0, 2}, {1, 2}, {0, 1}}},
        MatchCase{"(a|b)*c", "abac", 1, {{0, 4}, {2, 3}}},
        MatchCase{"(a+)+b", "aaab", 1, {{0, 4}, {0, 3}}},
        MatchCase{"((a)(b))*", "abab", 1, {{0, 4}, {2, 4}, {2, 3}, {3, 4}}},
        // No span keeps values from an attempt that was given up.
        MatchCase{"(a)x|(a)y", "ay", 1, {{0, 2}, kUnset, {0, 1}}},
        MatchCase{"(a)(b)c|(a)bd", "abd", 1, {{0, 3}, kUnset, kUnset, {0, 1}}},
        MatchCase{"(a*)ab", "aaab", 1, {{0, 4}, {0, 2}}},
        MatchCase{"(a)(x)?", "ab", 1, {{0, 1}, {0, 1}, kUnset}},
        // A loop whose body matched nothing does not go round again.
        MatchCase{"(\\<)*", "a", 1, {{0, 0}, kUnset}},
        MatchCase{"(\\<|a)*b", "ab", 1, {{0, 2}, {0, 1}}},
        MatchCase{"(\\>)+ ", "a b", 1, {{1, 2}, {1, 1}}},
        // Offsets the search skips and counts a repetition leaves out give the same result
        // as trying every one: after a failed lead repetition, inside its run; where a lead
        // "+" node or lead literal cannot match; counts not followed by the next literal.
        MatchCase{"[^;]+;x", "aa;b;x", 1, {{3, 6}}},
        MatchCase{"x*y", "xxzxy", 1, {{3, 5}}},
        MatchCase{"(b+)c", "bbabbc", 1, {{3, 6}, {3, 5}}},
        MatchCase{"(ab)c", "abxabc", 1, {{3, 6}, {3, 5}}},
        MatchCase{"([^;]+);", ";;;a;", 1, {{3, 5}, {3, 4}}},
        MatchCase{"(a*)(a)b", "aaab", 1, {{0, 4}, {0, 2}, {2, 3}}},
        MatchCase{"([a;]*);b", "a;a;b;", 1, {{0, 5}, {0, 3}}},
        MatchCase{"(.+)x(.*)", "axbxc", 1, {{0, 5}, {0, 3}, {4, 5}}},
        // The library's own patterns.
        MatchCase{"([^;]+);([^;]+);([^;]+);([^;]+);([^;]+)", "a;b;00-1A;S123;e", 1,
                  {{0, 16}, {0, 1}, {2, 3}, {4, 9}, {10, 14}, {15, 16}}},
        MatchCase{"([^;]+);([^;]+);([^;]+);([^;]+);([^;]+)", ";b;c;d;e;f", 1,
                  {{1, 10}, {1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}}},
        MatchCase{"([^;]+);([^;]+);([^;]+);([^;]+);([^;]+)", "a; ;;disk;e", 0, {}},
        MatchCase{"([^;]+);([^;]+);([^;]+);([^;]+);([^;]+)", "a;b;c;d;", 0, {}},
        MatchCase{"^\\[(.+)\\]", "[SYSTEM]", 1, {{0, 8}, {1, 7}}},
        MatchCase{"^\\[(.+)\\]", "[a]b]c", 1, {{0, 5}, {1, 4}}},
        MatchCase{"^\\[(.+)\\]", " [a]", 0, {}},
        MatchCase{"^\\[(.+)\\]", "[]", 0, {}},
        MatchCase{"(^[^\r\n=# ]+) *= *([^\r\n]+)", "MAC_TCP = 1  # x", 1,
                  {{0, 16}, {0, 7}, {10, 16}}},
        MatchCase{"(^[^\r\n=# ]+) *= *([^\r\n]+)", "k=v", 1, {{0, 3}, {0, 1}, {2, 3}}},
        MatchCase{"(^[^\r\n=# ]+) *= *([^\r\n]+)", " k=v", 0, {}},
        MatchCase{"(^[^\r\n=# ]+) *= *([^\r\n]+)", "#k=v", 0, {}},
        MatchCase{"(^[^\r\n=# ]+) *= *([^\r\n]+)", "k =", 0, {}}));

struct ClassCase {
  char letter;
  const char* members;  // the members among the bytes 0x01..0x7F, in order
};

TEST(Matching, ClassEscapesCoverExactlyTheirMembers) {
  const ClassCase cases[] = {
      {'m', "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"},
      {'a', "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"},
      {'b', "\t\n\v\f\r "},
      {'d', "0123456789"},
      {'l', "abcdefghijklmnopqrstuvwxyz"},
      {'n', "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"},
      {'s', "\t\n\v\f\r "},
      {'u', "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {'x', "0123456789ABCDEFabcdef"},
      {'w', "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz"},
  };
  for (const ClassCase& c : cases) {
    Program re = Compile(std::string("\\") + c.letter);
    ASSERT_TRUE(re);
    std::string members;
    for (int b = 1; b < 256; ++b) {
      const char subject[2] = {static_cast<char>(b), 0};
      if (regexec(re.get(), subject, 0, nullptr) == 1) members += static_cast<char>(b);
    }
    EXPECT_EQ(members, c.members) << "class " << c.letter;
  }
  // The wide classes are easier to check by counting: c is 0x01..0x1F and 0x7F here (the
  // NUL ends the subject), g is 0x21..0x7E, p is 0x20..0x7E.
  const std::pair<char, int> counts[] = {{'c', 32}, {'g', 94}, {'p', 95}};
  for (const auto& [letter, count] : counts) {
    Program re = Compile(std::string("\\") + letter + "+");
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    int members = 0;
    for (char ch : all) {
      const char subject[2] = {ch, 0};
      members += regexec(re.get(), subject, 0, nullptr);
    }
    EXPECT_EQ(members, count) << "class " << letter;
  }
}

TEST(Matching, NulByteEndsTheSubject) {
  Program re = Compile("c");
  const char subject[] = {'a', 'b', 0, 'c', 0};
  EXPECT_EQ(regexec(re.get(), subject, 0, nullptr), 0);
  Program end = Compile("b$");
  MatchSpan span[1];
  EXPECT_EQ(regexec(end.get(), subject, 1, span), 1);
  EXPECT_EQ(span[0].start, 1);
  EXPECT_EQ(span[0].end, 2);
}

TEST(Matching, WritesOnlyTheSpansProvided) {
  Program re = Compile("(a)(b)(c)");
  MatchSpan spans[4] = {{9, 9}, {9, 9}, {9, 9}, {9, 9}};
  EXPECT_EQ(regexec(re.get(), "xabc", 2, spans), 1);
  EXPECT_EQ(spans[0].start, 1);
  EXPECT_EQ(spans[0].end, 4);
  EXPECT_EQ(spans[1].start, 1);
  EXPECT_EQ(spans[1].end, 2);
  EXPECT_EQ(spans[2].start, 9);
  EXPECT_EQ(spans[3].start, 9);
  EXPECT_EQ(regexec(re.get(), "xabc", 0, spans), 1);
  EXPECT_EQ(regexec(re.get(), "xabc", 3, nullptr), 1);
  EXPECT_EQ(regexec(re.get(), "xabd", -5, spans), 0);
  EXPECT_EQ(spans[2].start, 9);
}

TEST(Matching, RejectsSubjectsWithoutMustTextWithoutTouchingTheSpans) {
  Program re = Compile("x*abc");
  ASSERT_NE(re->mustText, nullptr);
  MatchSpan span[1] = {{5, 5}};
  EXPECT_EQ(regexec(re.get(), "xxab", 1, span), 0);
  EXPECT_EQ(span[0].start, 5);
  // A failed search that made attempts leaves the spans unset.
  Program anchoredEnd = Compile("x*abc$");
  EXPECT_EQ(regexec(anchoredEnd.get(), "abcd", 1, span), 0);
  EXPECT_EQ(span[0].start, -1);
  Program plain = Compile("(a)b");
  MatchSpan spans[2] = {{5, 5}, {5, 5}};
  EXPECT_EQ(regexec(plain.get(), "xyz", 2, spans), 0);
  EXPECT_EQ(spans[0].start, -1);
  EXPECT_EQ(spans[1].start, -1);
}

TEST(Matching, LongSubjectsDoNotExhaustTheStack) {
  const std::string subject(200000, 'a');
  Program loop = Compile("(a)*");
  MatchSpan spans[2];
  ASSERT_EQ(regexec(loop.get(), subject.c_str(), 2, spans), 1);
  EXPECT_EQ(spans[0].end, 200000);
  EXPECT_EQ(spans[1].start, 199999);
  EXPECT_EQ(spans[1].end, 200000);
  // One attempt that goes 200000 repetitions deep and backtracks out of all of them.
  Program plus = Compile("^(a|b)+c");
  EXPECT_EQ(regexec(plus.get(), (subject + "dc").c_str(), 2, spans), 0);
  EXPECT_EQ(regexec(plus.get(), (subject + "c").c_str(), 2, spans), 1);
  EXPECT_EQ(spans[1].start, 199999);
}

TEST(Matching, DeepestNestingOfGroupsCompilesAndMatches) {
  const std::string pattern = std::string(127, '(') + "a" + std::string(127, ')');
  Program re = Compile(pattern);
  ASSERT_TRUE(re);
  EXPECT_EQ(re->slotCount, 128);
  std::vector<MatchSpan> spans(128);
  EXPECT_EQ(regexec(re.get(), "xa", 128, spans.data()), 1);
  for (const MatchSpan& span : spans) {
    EXPECT_EQ(span.start, 1);
    EXPECT_EQ(span.end, 2);
  }
}

TEST(Matching, OneCompiledPatternServesSeveralThreads) {
  Program re = Compile("([^;]+);([^;]+);([^;]+);([^;]+);([^;]+)");
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      const std::string subject = std::string(t + 1, 'x') + ";b;c;d;" + std::string(t + 2, 'e');
      for (int i = 0; i < 2000; ++i) {
        MatchSpan spans[6];
        if (regexec(re.get(), subject.c_str(), 6, spans) != 1 || spans[1].end != t + 1 ||
            spans[5].end - spans[5].start != t + 2) {
          ++failures[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

TEST(Matching, StepLimitEndsExponentialBacktracking) {
  Program re = Compile("((a+)+)+b");
  const std::string subject = std::string(40, 'a') + "cb";
  EXPECT_EQ(RegexecWithStepLimit(re.get(), subject.c_str(), 0, nullptr, 100000),
            REGEXP_STEP_LIMIT);
  EXPECT_EQ(RegexecWithStepLimit(re.get(), "aab", 0, nullptr, 100000), 1);
}

// ---------------------------------------------------------------------------------------
// Failures: code and the text given to the diagnostic hook.

struct CompileFailureCase {
  std::string pattern;
  int code;
  const char* text;
};

class CompileFailures : public ::testing::TestWithParam<CompileFailureCase> {};

TEST_P(CompileFailures, ReportTextAndCodeAndKeepNoBlock) {
  const CompileFailureCase& c = GetParam();
  DiagLog log;
  regexp* re = reinterpret_cast<regexp*>(0x1);
  EXPECT_EQ(regcompile(&re, c.pattern.c_str()), c.code);
  EXPECT_EQ(re, reinterpret_cast<regexp*>(0x1));
  EXPECT_EQ(log.Texts(), std::vector<std::string>{c.text});
}

std::string Repeated(const std::string& text, int count) {
  std::string result;
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, CompileFailures,
    ::testing::Values(
        CompileFailureCase{"(", -4, "unterminated ()"},
        CompileFailureCase{"(a|b", -4, "unterminated ()"},
        CompileFailureCase{")", -4, "unmatched ()"},
        CompileFailureCase{"a)b", -4, "unmatched ()"},
        CompileFailureCase{"*a", -7, "?+* follows nothing"},
        CompileFailureCase{"a|+b", -7, "?+* follows nothing"},
        CompileFailureCase{"(?a)", -7, "?+* follows nothing"},
        CompileFailureCase{"[c-a]", -5, "invalid [] range"},
        CompileFailureCase{"[abc", -6, "unmatched []"},
        CompileFailureCase{"[]", -6, "unmatched []"},
        CompileFailureCase{"[^", -6, "unmatched []"},
        CompileFailureCase{"[a-", -6, "unmatched []"},
        CompileFailureCase{"a\\", -8, "trailing \\"},
        CompileFailureCase{"(a*)*", -7, "*+ operand could be empty"},
        CompileFailureCase{"(a|)+", -7, "*+ operand could be empty"},
        CompileFailureCase{"()*", -7, "*+ operand could be empty"},
        CompileFailureCase{"^*", -7, "*+ operand could be empty"},
        CompileFailureCase{"$+", -7, "*+ operand could be empty"},
        CompileFailureCase{"a**", -7, "nested *?+"},
        CompileFailureCase{"a+?", -7, "nested *?+"},
        CompileFailureCase{"(a)??", -7, "nested *?+"},
        // The syntax error is reported even where the program would also be too big.
        CompileFailureCase{std::string(40000, 'x') + "(", -4, "unterminated ()"},
        CompileFailureCase{std::string(32756, 'x'), -2, "regexp too big"},
        // Group numbers stop at 127, the largest the number byte holds.
        CompileFailureCase{Repeated("()", 128), -99, "Too many ()"},
        CompileFailureCase{std::string(128, '(') + "a" + std::string(128, ')'), -99,
                           "Too many ()"}));

TEST(CompileFailures, ProgramJustBelowTheLimitCompiles) {
  Program re = Compile(std::string(32755, 'x'));
  ASSERT_TRUE(re);
  EXPECT_EQ(regexec(re.get(), std::string(32755, 'x').c_str(), 0, nullptr), 1);
  Program groups = Compile(Repeated("()", 127));
  ASSERT_TRUE(groups);
  EXPECT_EQ(groups->slotCount, 128);
  // Groups 10 and above take 14 bytes each; group 127's opening node and number byte.
  EXPECT_EQ(groups->program[112 + 117 * 14], 20);
  EXPECT_EQ(groups->program[112 + 117 * 14 + 3], 127);
}

TEST(CompileFailures, MissingArguments) {
  DiagLog log;
  regexp* re = nullptr;
  EXPECT_EQ(regcompile(nullptr, "a"), -1);
  EXPECT_EQ(regcompile(&re, nullptr), -1);
  EXPECT_EQ(re, nullptr);
  EXPECT_EQ(regexec(nullptr, "a", 0, nullptr), -1);
  EXPECT_EQ(re_nsubexp(nullptr), -1);
  Program ok = Compile("a");
  EXPECT_EQ(regexec(ok.get(), nullptr, 0, nullptr), -1);
  regrelease(nullptr);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                             "Invalid out regexp pointer", "Invalid expression",
                             "NULL argument to regexec", "NULL argument to re_nsubexp",
                             "NULL argument to regexec"}));
}

TEST(CompileFailures, SuccessfulCompileAndMatchReportNothing) {
  DiagLog log;
  Program re = Compile("([^;]+);(x|y)*z?\\d\\>");
  EXPECT_EQ(regexec(re.get(), "ab;xy1 ", 0, nullptr), 1);
  EXPECT_TRUE(log.Texts().empty());
}

TEST(MatchFailures, RepetitionOfAWordBoundaryReportsABadCall) {
  DiagLog log;
  Program re = Compile("a\\>*");
  EXPECT_EQ(regexec(re.get(), "a", 0, nullptr), 1);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"internal error: bad call of regrepeat"});
}

// A damaged program: the engine detects what it can and never writes outside the spans.
unsigned char* Writable(const Program& re) { return const_cast<unsigned char*>(re->program); }

TEST(MatchFailures, WrongMarkerIsACorruptedRegexp) {
  Program re = Compile("a");
  Writable(re)[0] = 0x9D;
  DiagLog log;
  EXPECT_EQ(regexec(re.get(), "a", 0, nullptr), -1);
  EXPECT_EQ(re_nsubexp(re.get()), -1);
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"corrupted regexp", "corrupted regexp"}));
  Writable(re)[0] = 0x9C;
}

TEST(MatchFailures, BrokenChainIsReportedOutsideGroupsAndFailsInsideThem) {
  {
    // "." : ANY at 4 leads to END at 7; cut that link.
    Program re = Compile(".");
    Writable(re)[6] = 0;
    DiagLog log;
    EXPECT_EQ(regexec(re.get(), "x", 0, nullptr), -99);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"corrupted pointers"});
  }
  {
    // "^." is anchored: its single attempt's error is the result.
    Program re = Compile("^.");
    Writable(re)[9] = 0;
    EXPECT_EQ(regexec(re.get(), "x", 0, nullptr), -99);
  }
  {
    // "(.)": OPEN 4, ALT 7, ANY 10, CLOSE 13, END 16; cut the group's closing link.
    Program re = Compile("(.)");
    Writable(re)[15] = 0;
    DiagLog log;
    MatchSpan spans[2];
    EXPECT_EQ(regexec(re.get(), "xy", 2, spans), 0);
    EXPECT_EQ(log.Texts().size(), 2u);  // once for each offset whose character matched
    EXPECT_EQ(log.Texts()[0], "corrupted pointers");
  }
  {
    // With startChar known, an attempt's error only counts as failure.
    Program re = Compile("ab");
    Writable(re)[6] = 0;
    EXPECT_EQ(regexec(re.get(), "ab", 0, nullptr), 0);
  }
}

TEST(MatchFailures, UnknownNodeCodeIsARegexpCorruption) {
  Program re = Compile(".");
  Writable(re)[7] = 15;  // END becomes a code that does not occur
  DiagLog log;
  EXPECT_EQ(regexec(re.get(), "x", 0, nullptr), -99);
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"regexp corruption"});
  Writable(re)[7] = 0;
  EXPECT_EQ(regexec(re.get(), "x", 0, nullptr), 1);
}

TEST(MatchFailures, NegativeGroupNumberWritesNoSpan) {
  Program re = Compile("()()()()()()()()()(z)");
  Writable(re)[4 + 9 * 12 + 3] = 0xF0;  // the tenth group's number byte becomes -16
  std::vector<MatchSpan> spans(11);
  EXPECT_EQ(regexec(re.get(), "z", 11, spans.data()), 1);
  EXPECT_EQ(spans[0].end, 1);
}

TEST(ErrorDescriptions, EveryCodeHasItsText) {
  const std::pair<int, const char*> texts[] = {
      {0, "no errors detected"},
      {-1, "invalid argument"},
      {-2, "regular expression too big"},
      {-3, "out of memory"},
      {-4, "parenteses () not balanced"},
      {-5, "invalid character range"},
      {-6, "brackets [] not balanced"},
      {-7, "quantifier operator invalid"},
      {-8, "invalid escape \\ sequence"},
      {-99, "internal error!"},
      {-100, "unknown error code (0xffffff9c)!"},
      {5, "unknown error code (0x5)!"},
  };
  for (const auto& [code, text] : texts) EXPECT_EQ(RegexpErrorDescription(code), text);
}

TEST(ErrorDescriptions, DiagnosticSinkIsPerThreadAndRestored) {
  DiagLog outer;
  {
    DiagLog inner;
    regdiag("one");
    EXPECT_EQ(inner.Texts(), std::vector<std::string>{"one"});
  }
  std::thread other([] { regdiag("elsewhere"); });
  other.join();
  regdiag("two");
  EXPECT_EQ(outer.Texts(), std::vector<std::string>{"two"});
}

}  // namespace
}  // namespace vornel
