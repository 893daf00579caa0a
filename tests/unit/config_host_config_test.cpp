// The host configuration reader over configuration bytes: sections, keys, values, line ends,
// ignored lines, duplicates, long texts and texts that are not 8-bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "config/host_config.h"

namespace vornel {
namespace {

using Values = std::map<std::string, std::string>;

// Passes the size along with the bytes, so a zero byte inside the text reaches the reader instead
// of cutting the input short.
HostConfig Read(const std::string& text) {
  return ReadHostConfigText(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// One input and the whole map it must produce. The text is a std::string so that it can hold a
// zero byte, and the name becomes part of the gtest test name, so it must be unique and made of
// letters, digits or underscores.
struct ConfigCase {
  const char* name;
  std::string text;
  Values expected;
};

class HostConfigText : public ::testing::TestWithParam<ConfigCase> {};

// Compares whole maps, so a line that should have been ignored fails the test just as a missing
// one does.
TEST_P(HostConfigText, StoresExactlyTheValidLines) { EXPECT_EQ(Read(GetParam().text).values, GetParam().expected); }

// Expected keys have the form SECTION@@KEY, upper-cased. In the duplicates case "[s] k=1", "[S]
// K=2" and the later "[s] K=4" all land on S@@K, leaving only 4. The zero-byte case gives its
// length, 19, because a plain literal would stop at the zero after "ab".
const ConfigCase kConfigCases[] = {
    {"CrLf", "[SYSTEM]\r\nMAC_TCP=1\r\n", {{"SYSTEM@@MAC_TCP", "1"}}},
    {"Lf", "[SYSTEM]\nMAC_TCP=1\n", {{"SYSTEM@@MAC_TCP", "1"}}},
    {"LastLineWithoutEnd", "[SYSTEM]\r\nMAC_TCP=1", {{"SYSTEM@@MAC_TCP", "1"}}},
    {"MixedCaseAndSpacesAroundEquals", "[System]\r\nMac_Tcp = 1\r\n", {{"SYSTEM@@MAC_TCP", "1"}}},
    {"ManySpacesAroundEquals", "[S]\nK   =   v\n", {{"S@@K", "v"}}},
    {"TrailingSpacesKept", "[S]\nK=1  \n", {{"S@@K", "1  "}}},
    {"ValueKeepsHashText", "[S]\nK=1 # note\n", {{"S@@K", "1 # note"}}},
    {"ValueKeepsLaterEquals", "[S]\nK=a=b\n", {{"S@@K", "a=b"}}},
    {"ValueCaseKept", "[S]\nK=MiXeD\n", {{"S@@K", "MiXeD"}}},
    {"EmptyValueNotStored", "[S]\nK=\nL=\r\n", {}},
    {"SingleSpaceValueStored", "[S]\nK= \n", {{"S@@K", " "}}},
    {"SpacesOnlyBecomeOneSpace", "[S]\nK = \n", {{"S@@K", " "}}},
    {"LineStartingWithSpaceIgnored", "[S]\n K=1\n", {}},
    {"CommentLineIgnored", "[S]\n#K=1\n", {}},
    {"LineWithoutEqualsIgnored", "[S]\nJUSTTEXT\n\n\r\n", {}},
    {"SectionWithCommentAfterIt", "[A] # remark\nK=1\n", {{"A@@K", "1"}}},
    {"SectionClosedByLastBracket", "[A]B]\nK=1\n", {{"A]B@@K", "1"}}},
    {"EmptySectionLineIgnored", "[S]\n[]\nK=1\n", {{"S@@K", "1"}}},
    {"KeysBeforeAnySection", "K=1\n[S]\nL=2\n", {{"@@K", "1"}, {"S@@L", "2"}}},
    {"LastDuplicateWinsInAnyCase", "[s]\nk=1\n[S]\nK=2\n[system]\nother=3\n[s]\nK=4\n",
     {{"S@@K", "4"}, {"SYSTEM@@OTHER", "3"}}},
    {"OnlyAsciiLettersUpperCased", "[sect\xe9]\nk\xe9y_1=x\n", {{"SECT\xe9@@K\xe9Y_1", "x"}}},
    {"LoneCarriageReturnDoesNotEndALine", "[S]\nK=1\rL=2\n", {{"S@@K", "1"}}},
    {"ZeroByteEndsALine", std::string("[S]\nK=ab\0cd=ef\nL=2\n", 19), {{"S@@K", "ab"}, {"S@@CD", "ef"}, {"S@@L", "2"}}},
    {"Empty", "", {}},
};

INSTANTIATE_TEST_SUITE_P(Lines, HostConfigText, ::testing::ValuesIn(kConfigCases),
                         [](const ::testing::TestParamInfo<ConfigCase>& info) { return std::string(info.param.name); });

// Builds little-endian UTF-16 with its byte order mark: each ASCII character is followed by a zero
// byte. Since a zero ends a line, no key, "=" and value are left together on one line.
TEST(HostConfig, Utf16TextGivesAnEmptyConfiguration) {
  const std::string ascii = "[SYSTEM]\r\nMAC_TCP=1\r\n";
  std::string utf16 = "\xff\xfe";
  for (char c : ascii) {
    utf16 += c;
    utf16 += '\0';
  }
  EXPECT_TRUE(Read(utf16).values.empty());
}

// A text of 8192 bytes and more is read to its very end, and not a byte beyond: the bytes
// after the given size would change the last value if they were read.
TEST(HostConfig, LongTextIsReadToItsEndAndNoFurther) {
  // The sizes fall just below, on and just above 4096 and 8192, with two larger ones.
  for (std::size_t size : {4095u, 4096u, 4097u, 8191u, 8192u, 8193u, 12288u, 20000u}) {
    std::string text = "[S]\nFIRST=1\n";
    while (text.size() + 19 + 6 <= size) text += "# filler line ....\n";  // 19 bytes
    // The filler loop leaves room for these 5 bytes and at least one "v", because an empty value
    // would not be stored. For size 4096, the 12 opening bytes and 214 fillers make 4078, this
    // makes 4083, and 13 "v" follow.
    text += "LAST=";
    text.append(size - text.size(), 'v');
    ASSERT_EQ(text.size(), size);
    // Reading too far would lengthen LAST with "TAIL" or make the key AFTER appear.
    const std::string withTail = text + "TAIL\nAFTER=1\n";
    // Heap copy of exactly `size` bytes so that the sanitizers see any read past it.
    std::vector<std::uint8_t> exact(text.begin(), text.end());
    const HostConfig fromExact = ReadHostConfigText(exact.data(), exact.size());
    const HostConfig fromPrefix = ReadHostConfigText(reinterpret_cast<const std::uint8_t*>(withTail.data()), size);
    for (const HostConfig* config : {&fromExact, &fromPrefix}) {
      EXPECT_EQ(GetConfigValue(*config, "S", "FIRST", "-"), "1") << size;
      // The last "=" in the text belongs to LAST, as neither the fillers nor the run of "v" has
      // one.
      EXPECT_EQ(GetConfigValue(*config, "S", "LAST", "-"), text.substr(text.rfind('=') + 1)) << size;
      EXPECT_EQ(GetConfigValue(*config, "S", "AFTER", "-"), "-") << size;
    }
  }
}

// A null pointer is valid input as long as the size is zero.
TEST(HostConfig, NullBytesWithZeroSizeGiveAnEmptyConfiguration) {
  EXPECT_TRUE(ReadHostConfigText(nullptr, 0).values.empty());
}

struct LookupCase {
  const char* section;
  const char* key;
  const char* defaultValue;
  std::string expected;
};

// Covers keys before any section, found under the empty section name, and a null default, which
// gives an empty text. "SYSTEM@@MAC" with "TCP" composes to SYSTEM@@MAC@@TCP, which differs from
// the stored SYSTEM@@MAC_TCP, so the default comes back.
TEST(GetConfigValue, LooksUpCaseInsensitivelyAndFallsBackToTheDefault) {
  const HostConfig config = Read("top=T\n[System]\nMac_Tcp=1\n[other]\nkey=Value \n");
  const LookupCase cases[] = {
      {"SYSTEM", "MAC_TCP", "", "1"},    {"system", "mac_tcp", "", "1"},   {"SyStEm", "MaC_tCp", "x", "1"},
      {"OTHER", "KEY", "", "Value "},    {"", "TOP", "", "T"},             {"", "top", "", "T"},
      {"SYSTEM", "MISSING", "dflt", "dflt"}, {"MISSING", "MAC_TCP", "", ""}, {"SYSTEM", "MISSING", nullptr, ""},
      {"SYSTEM@@MAC", "TCP", "no", "no"},
  };
  for (const LookupCase& c : cases)
    EXPECT_EQ(GetConfigValue(config, c.section, c.key, c.defaultValue), c.expected) << c.section << "/" << c.key;
}

TEST(ComposeConfigKey, JoinsWithTwoAtSignsAndUpperCasesAsciiOnly) {
  EXPECT_EQ(ComposeConfigKey("system", "mac_tcp"), "SYSTEM@@MAC_TCP");
  // An empty section keeps the separator, matching the key the reader stores for lines before the
  // first section.
  EXPECT_EQ(ComposeConfigKey("", "k"), "@@K");
  // Bytes above 0x7F stay as they are, even where a Latin-1 locale would have a capital for 0xE4.
  EXPECT_EQ(ComposeConfigKey("\xe4z", "\xff"), "\xe4Z@@\xff");
}

}  // namespace
}  // namespace vornel
