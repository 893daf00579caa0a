// Tests of CRegExp and CRegExpException: span counts, group texts after matches that succeed
// or fail, the object's own subject copy, and the exceptions for patterns that do not compile.
#include <gtest/gtest.h>

#include <string>

#include "text/regexp.h"

namespace vornel {
namespace {

const char kAnswerPattern[] = "([^;]+);([^;]+);([^;]+);([^;]+);([^;]+)";
const char kKeyPattern[] = "(^[^\r\n=# ]+) *= *([^\r\n]+)";
const char kSectionPattern[] = "^\\[(.+)\\]";

int ConstructionError(const char* pattern) {
  try {
    CRegExp re(pattern);
  } catch (const CRegExpException& e) {
    return e.Code();
  }
  return 0;
}

TEST(CRegExp, LibraryPatternsHaveOneSpanPerGroupPlusTheMatch) {
  EXPECT_EQ(CRegExp(kSectionPattern).SpanCount(), 2u);
  EXPECT_EQ(CRegExp(kKeyPattern).SpanCount(), 3u);
  EXPECT_EQ(CRegExp(kAnswerPattern).SpanCount(), 6u);
  EXPECT_EQ(CRegExp("").SpanCount(), 1u);
}

TEST(CRegExp, GroupsOfAnAnswer) {
  CRegExp re(kAnswerPattern);
  ASSERT_TRUE(re.Match("a;b;00-1A-2B-3C-4D-5E;S123;e"));
  EXPECT_EQ(re.Group(0), "a;b;00-1A-2B-3C-4D-5E;S123;e");
  EXPECT_EQ(re.Group(3), "00-1A-2B-3C-4D-5E");
  EXPECT_EQ(re.Group(4), "S123");
  EXPECT_EQ(re.Group(6), "");
  EXPECT_EQ(re.Group(1000), "");
  // An empty first field: the match starts at the second character.
  ASSERT_TRUE(re.Match(";b;c;d;e;f"));
  EXPECT_EQ(re.Group(3), "d");
  // More than five fields: the first five from the start of the match.
  ASSERT_TRUE(re.Match("1;2;3;4;5;6;7"));
  EXPECT_EQ(re.Group(0), "1;2;3;4;5");
  EXPECT_EQ(re.Group(5), "5");
  EXPECT_FALSE(re.Match("a; ;;disk;e"));
  EXPECT_FALSE(re.Match("a;b;c;d;"));
}

TEST(CRegExp, ConfigurationLines) {
  CRegExp section(kSectionPattern);
  CRegExp key(kKeyPattern);
  ASSERT_TRUE(section.Match("[SYSTEM]"));
  EXPECT_EQ(section.Group(1), "SYSTEM");
  ASSERT_TRUE(section.Match("[a] trailing ] text"));
  EXPECT_EQ(section.Group(1), "a] trailing ");
  EXPECT_FALSE(section.Match("MAC_TCP=1"));
  ASSERT_TRUE(key.Match("MAC_TCP = 00-11  # note "));
  EXPECT_EQ(key.Group(1), "MAC_TCP");
  EXPECT_EQ(key.Group(2), "00-11  # note ");
  EXPECT_FALSE(key.Match("# MAC_TCP = 1"));
  EXPECT_FALSE(key.Match(" MAC_TCP = 1"));
  EXPECT_FALSE(key.Match("MAC_TCP ="));
}

TEST(CRegExp, GroupsAreEmptyBeforeAnyMatchAndAfterAFailedOne) {
  CRegExp re("(a)(b)?");
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(re.Group(i), "");
  ASSERT_TRUE(re.Match("xab"));
  EXPECT_EQ(re.Group(0), "ab");
  EXPECT_EQ(re.Group(2), "b");
  // A second match that fails clears the spans of the first.
  EXPECT_FALSE(re.Match("xyz"));
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(re.Group(i), "");
  // A match where a group takes no part leaves that group empty.
  ASSERT_TRUE(re.Match("a"));
  EXPECT_EQ(re.Group(1), "a");
  EXPECT_EQ(re.Group(2), "");
}

TEST(CRegExp, GroupThatMatchedNothingIsEmpty) {
  CRegExp re("x(b*)y");
  ASSERT_TRUE(re.Match("xy"));
  EXPECT_EQ(re.Group(0), "xy");
  EXPECT_EQ(re.Group(1), "");
}

TEST(CRegExp, GroupsComeFromTheObjectsOwnCopyOfTheSubject) {
  CRegExp re("k=(.+)");
  std::string subject = "k=value";
  ASSERT_TRUE(re.Match(subject));
  subject.assign("something else entirely");
  EXPECT_EQ(re.Group(1), "value");
  // A NUL byte ends the subject.
  ASSERT_TRUE(re.Match(std::string("k=ab\0cd", 7)));
  EXPECT_EQ(re.Group(1), "ab");
  EXPECT_FALSE(re.Match(static_cast<const char*>(nullptr)));
  EXPECT_TRUE(re.Match("k=x"));
}

TEST(CRegExpException, CarriesTheEngineCode) {
  EXPECT_EQ(ConstructionError("("), -4);
  EXPECT_EQ(ConstructionError(")"), -4);
  EXPECT_EQ(ConstructionError("a\\"), -8);
  EXPECT_EQ(ConstructionError("[b-a]"), -5);
  EXPECT_EQ(ConstructionError("[ab"), -6);
  EXPECT_EQ(ConstructionError("a**"), -7);
  EXPECT_EQ(ConstructionError(nullptr), -1);
  EXPECT_EQ(ConstructionError(std::string(40000, 'x').c_str()), -2);
  EXPECT_EQ(ConstructionError(kAnswerPattern), 0);
}

TEST(CRegExpException, DescribesItsCode) {
  try {
    CRegExp re("(");
    FAIL() << "no exception";
  } catch (const CRegExpException& e) {
    EXPECT_EQ(e.Description(), "parenteses () not balanced");
  }
  EXPECT_EQ(CRegExpException(-8).Description(), "invalid escape \\ sequence");
  const CRegExpException copy = CRegExpException(-99);
  EXPECT_EQ(copy.Code(), -99);
}

}  // namespace
}  // namespace vornel
