// Taking a companion's answer apart: the ";;" separation, the five-field pattern with its
// leftmost match, the single-space rule, and answers that give nothing.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "net/identity_plugin.h"

namespace vornel {
namespace {

constexpr char kUnchanged[] = "previous text";

struct AnswerCase {
  std::string answer;
  int field;
  int expectedResult;
  std::string expectedText;  // kUnchanged: the caller's text is left as it was
};

void PrintTo(const AnswerCase& c, std::ostream* out) {
  *out << "answer \"" << c.answer << "\" field " << c.field;
}

class PluginAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(PluginAnswer, GivesTheChosenField) {
  const AnswerCase& c = GetParam();
  std::string text = kUnchanged;
  EXPECT_EQ(TakePluginAnswerField(c.answer, text, c.field), c.expectedResult);
  EXPECT_EQ(text, c.expectedText);
}

const AnswerCase kAnswerCases[] = {
    // Five plain fields.
    {"a;b;00-1A-2B-3C-4D-5E;S123;e", 3, 1, "00-1A-2B-3C-4D-5E"},
    {"a;b;00-1A-2B-3C-4D-5E;S123;e", 4, 1, "S123"},
    {"a;b;00-1A-2B-3C-4D-5E;S123;e", 1, 1, "a"},
    {"a;b;00-1A-2B-3C-4D-5E;S123;e", 5, 1, "e"},
    // A field holding a single space reports nothing and empties the text.
    {"a;b; ;S123;e", 3, 0, ""},
    {"a;b; ;S123;e", 4, 1, "S123"},
    // Two spaces are a value like any other.
    {"a;b;  ;S123;e", 3, 1, "  "},
    // ";;" gets a space between: a;;mac;disk;e reads as a; ;mac;disk;e.
    {"a;;mac;disk;e", 3, 1, "mac"},
    {"a;;mac;disk;e", 4, 1, "disk"},
    {"a;;mac;disk;e", 2, 0, ""},
    // Three separators keep one empty field: a; ;;disk;e has no five fields in a row.
    {"a;;;disk;e", 3, 0, kUnchanged},
    {"a;;;disk;e", 4, 0, kUnchanged},
    // Four separators become two single-space fields; the leftmost match starts at the second.
    {"a;;;;b;c;d;e", 1, 0, ""},
    {"a;;;;b;c;d;e", 3, 1, "c"},
    // An empty first field: the match starts at the second character.
    {";b;c;d;e;f", 3, 1, "d"},
    {";b;c;d;e;f", 1, 1, "b"},
    // More than five fields: the first five of the match count.
    {"a;b;c;d;e;f;g", 5, 1, "e"},
    {"a;b;c;d;e;", 5, 1, "e"},
    // Fewer than five fields, or a trailing separator in place of the fifth: no match.
    {"a;b;c;d;", 4, 0, kUnchanged},
    {"a;b;c;d", 3, 0, kUnchanged},
    {";;;;", 3, 0, kUnchanged},
    {"", 3, 0, kUnchanged},
    // Fields are used as given: spaces, line ends and bytes above 0x7F stay.
    {" a ; b ; c ; d ; e\r\n", 5, 1, " e\r\n"},
    {"\xa3\xbd;b;c;\xff\xfe;e", 4, 1, "\xff\xfe"},
    // The answer ends at its first zero byte.
    {std::string("a;b;c;d;e\0x;y;z;w;v", 19), 3, 1, "c"},
    {std::string("a;b;c\0;d;e", 10), 3, 0, kUnchanged},
    // Field numbers outside 1 to 5 choose nothing.
    {"a;b;c;d;e", 0, 0, kUnchanged},
    {"a;b;c;d;e", 6, 0, kUnchanged},
    {"a;b;c;d;e", -1, 0, kUnchanged},
};

INSTANTIATE_TEST_SUITE_P(Answers, PluginAnswer, ::testing::ValuesIn(kAnswerCases));

TEST(PluginAnswer, LongAnswersAreReadWhole) {
  const std::string first(3990, 'x');
  std::string text;
  EXPECT_EQ(TakePluginAnswerField(first + ";b;c;d;e", text, 1), 1);
  EXPECT_EQ(text, first);
  const std::string last(3990, 'z');
  EXPECT_EQ(TakePluginAnswerField("a;b;c;d;" + last, text, 5), 1);
  EXPECT_EQ(text, last);
}

}  // namespace
}  // namespace vornel
