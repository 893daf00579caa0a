// vornel diff's pure parts: the JSON reader keeps every character, the two forms of
// `vornel --json` compare alike, and each kind of side is told apart or refused.
#include <gtest/gtest.h>

#include "inspect/diff.h"
#include "inspect/diff_json.h"

namespace vornel::inspect::diff {
namespace {

// Feeds literal JSON to the reader and to the comparison, and checks the exact wording that comes
// back. ParseJson either gives a value or fills an error string; Compare takes two named sides and
// returns a report whose readable flag says whether its text or its error applies. The reader's
// cases come first because the comparison rests on them: its refusals repeat the parser's message
// behind the name of the side. Reports are matched as whole strings, so a change of wording,
// indentation or order fails here.
TEST(DiffJson, ReadsWhatTheProgramsWriteAndRefusesTheRest) {
  const struct {
    const char* text;
    bool ok;
    const char* string;  // the first member's text, as UTF-8
  } kCases[] = {
      {R"({"a": "plain"})", true, "plain"},
      {R"({"a": "\u00c3\u00a9"})", true, "\xC3\x83\xC2\xA9"},   // two characters U+00C3 U+00A9
      {"{\"a\": \"\xC3\xA9\"}", true, "\xC3\xA9"},                // one character written as UTF-8
      {R"({"a": "\ud83d\ude00 \" \\ \/ \n"})", true, "\xF0\x9F\x98\x80 \" \\ / \n"},
      {R"({"a": "\ud83d"})", false, nullptr},
      {R"({"a": "\udc00"})", false, nullptr},
      {R"({"a": "x", "a": "y"})", false, nullptr},
      {R"({"a": "tab	inside"})", false, nullptr},
      {R"({"a": 1} {)", false, nullptr},
      {R"({"a": [1, 2,]})", false, nullptr},
      {R"({"a": -})", false, nullptr},
      {"", false, nullptr},
  };
  for (const auto& c : kCases) {
    std::string error;
    const auto value = ParseJson(c.text, error);
    EXPECT_EQ(value.has_value(), c.ok) << c.text << ": " << error;
    // Refused cases carry a null string, and the check above does not stop the test, so both must
    // be present before they are compared.
    if (value && c.string) {
      EXPECT_EQ(value->StringOf("a"), c.string) << c.text;
    }
    if (!value) {
      EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    }
  }
  std::string error;
  // A reader that recursed once per bracket with no limit could exhaust the stack on this input.
  EXPECT_FALSE(ParseJson(std::string(100000, '['), error)) << "nesting is limited";
  // Four UTF-8 bytes spell U+00C3 U+00A9; each character becomes one byte, leaving C3 A9.
  EXPECT_EQ(Latin1Bytes("\xC3\x83\xC2\xA9"), "\xC3\xA9");
}

// The flat form writes every byte as \u00XX, the later form writes UTF-8 text: the same bytes.
TEST(DiffCompare, TheTwoJsonFormsOfOneMachineAreTheSame) {
  // The escapes decode to the characters C3 and A9, which taken as bytes equal the later side's
  // UTF-8 letter. The lengths match too, though one side has text and the other an array. The guid
  // differs, {1} against {2}, and must not count as a difference.
  const Side flat{"a", R"({"computerName":"CAF\u00c3\u00a9","hddSerial":"S1","hardwareLengths":"120,2,17","guid":"{1}"})"};
  const Side later{"b", "{\"jsonFormatVersion\":2,\"computerName\":\"CAF\xC3\xA9\",\"hddSerial\":\"S1\","
                        "\"hardwareLengths\":[120,2,17],\"facts\":{\"computerName\":{\"value\":\"CAF\xC3\xA9\","
                        "\"source\":\"GetComputerNameA\"},\"hddSerial\":{\"value\":\"S1\",\"source\":null},"
                        "\"hardwareLengths\":{\"value\":[120,2,17]},\"guid\":{\"value\":\"{2}\"}}}"};
  const DiffReport report = Compare(flat, later);
  ASSERT_TRUE(report.readable) << report.error;
  EXPECT_FALSE(report.differ) << report.text;
  EXPECT_EQ(report.text, "The same: every fact is the same.\n");
}

TEST(DiffCompare, NamesEachDifferingFactAndSummaryPiece) {
  // The PI piece holds commas itself (C,NTFS,465), so splitting the summary at every comma would
  // break it.
  const Side a{"a", R"({"summary":"BIOS:AA,HDD:BB,MAC:CC,PI:C,NTFS,465,VOL:00abcdef,VOLNAME:System","biosDate":"20190522"})"};
  const Side b{"b", R"({"summary":"BIOS:AA,HDD:DD,MAC:CC,PI:C,NTFS,465,VOL:00abcdef,VOLNAME:Data","cpuSerial":"X"})"};
  const DiffReport report = Compare(a, b);
  ASSERT_TRUE(report.readable);
  EXPECT_TRUE(report.differ);
  EXPECT_EQ(report.text,
            "Facts that differ:\n"
            "  hardware summary: HDD is now \"DD\"; was \"BB\"\n"
            "  hardware summary: VOLNAME is now \"Data\"; was \"System\"\n"
            "  CPU serial: only after: \"X\"\n"
            "  BIOS date: only before: \"20190522\"\n");
}

TEST(DiffCompare, RefusesWhatIsNeitherAndWhatCannotBeCompared) {
  const struct {
    const char* a;
    const char* b;
    const char* error;
  } kCases[] = {
      {"[]", R"({"summary":"x"})", "a: not a machine file or the output of vornel --json (not a JSON object)"},
      {R"({"summary":"x"})", R"({"other":1})", "b: not a machine file or the output of vornel --json (none of their fields)"},
      {R"({"summary":"x"})", "{", "b: not JSON: line 1: expected a name in quotes"},
      // A masked capture holds no answers: only another capture compares with it.
      {R"({"summary":"x"})", R"({"comment":"masked","volumes":[]})", "b: a masked capture or a machine file written by hand holds no answers, so it compares only with another machine file"},
  };
  for (const auto& c : kCases) {
    const DiffReport report = Compare(Side{"a", c.a}, Side{"b", c.b});
    EXPECT_FALSE(report.readable) << c.a << " / " << c.b;
    EXPECT_EQ(report.error, c.error);
  }
  // Two captures can be compared, but by their sources: computerName is reported here as what
  // GetComputerNameA gave, not as a fact.
  const DiffReport masked = Compare(Side{"a", R"({"comment":"m","computerName":"A"})"}, Side{"b", R"({"comment":"m","computerName":"B"})"});
  ASSERT_TRUE(masked.readable) << masked.error;
  EXPECT_EQ(masked.text,
            "The facts are not compared: a masked capture or a machine file written by hand holds no answers.\n"
            "Sources that changed:\n"
            "  computer name: GetComputerNameA is now \"B\"; was \"A\"\n");
}

}  // namespace
}  // namespace vornel::inspect::diff
