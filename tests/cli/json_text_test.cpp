// The JSON strings of `vornel --json`: format 2 keeps well-formed UTF-8 as it stands and writes
// every other byte outside printable ASCII as \u00XX; format 1 writes every such byte so.
#include <gtest/gtest.h>

#include "inspect/json_report.h"

namespace {

using vornel::inspect::JsonLatin1String;
using vornel::inspect::JsonUtf8String;

TEST(JsonText, Utf8KeptOtherBytesEscaped) {
  const struct {
    // A std::string rather than a C string, because the row built with an explicit length of 3
    // holds a zero byte in its middle that would otherwise end the text.
    std::string bytes;
    std::string format2;
    std::string format1;
  } kCases[] = {
      {"plain", "\"plain\"", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\"", "\"a\\\"b\\\\c\""},
      {"\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\"", "\"\\u0001\\u001f\\u007f\""},
      {"B\xC3\xBCro", "\"B\xC3\xBCro\"", "\"B\\u00c3\\u00bcro\""},                        // two bytes
      {"\xE2\x82\xAC", "\"\xE2\x82\xAC\"", "\"\\u00e2\\u0082\\u00ac\""},                   // three
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\"", "\"\\u00f0\\u009f\\u0098\\u0080\""},     // four
      {"\xE9t\xE9", "\"\\u00e9t\\u00e9\"", "\"\\u00e9t\\u00e9\""},                         // Latin-1 bytes
      {"\xA3\xBD", "\"\\u00a3\\u00bd\"", "\"\\u00a3\\u00bd\""},                            // full-width "="
      {"\xC0\x80", "\"\\u00c0\\u0080\"", "\"\\u00c0\\u0080\""},                            // overlong
      {"\xE0\x80\xAF", "\"\\u00e0\\u0080\\u00af\"", "\"\\u00e0\\u0080\\u00af\""},          // overlong
      {"\xED\xA0\x80", "\"\\u00ed\\u00a0\\u0080\"", "\"\\u00ed\\u00a0\\u0080\""},          // surrogate
      {"\xF4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\"", "\"\\u00f4\\u0090\\u0080\\u0080\""},  // > U+10FFFF
      {"\xE2\x82", "\"\\u00e2\\u0082\"", "\"\\u00e2\\u0082\""},                            // cut short
      {"\xC3\xBC\xC3", "\"\xC3\xBC\\u00c3\"", "\"\\u00c3\\u00bc\\u00c3\""},                // whole, then cut
      {std::string("a\0b", 3), "\"a\\u0000b\"", "\"a\\u0000b\""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(JsonUtf8String(c.bytes), c.format2) << c.format2;
    EXPECT_EQ(JsonLatin1String(c.bytes), c.format1) << c.format1;
  }
}

// The status depends on the value and the source together. The placeholder outranks the source's
// state: with the same source, 00000000 gives "fallback" but the placeholder text gives
// "placeholder". In a summary, one piece holding it is enough.
TEST(JsonText, FactStatus) {
  using vornel::inspect::FactReading;
  using vornel::inspect::FactSource;
  const FactSource answered{true, true, "WMI snapshot: disk serial"};
  const FactSource none{true, false, ""};
  const struct {
    const char* key;
    std::string value;
    // Null in the rows that are judged by their value alone; these expect "ok" unless the value
    // contains the placeholder.
    const FactSource* source;
    const char* status;
  } kCases[] = {
      {"hddSerial", "WD-1", &answered, "ok"},
      {"hddSerial", "00000000", &none, "fallback"},
      {"hddSerial", "LimitsOfAuthority", &none, "placeholder"},
      {"guid", "{...}", nullptr, "ok"},
      {"summary", "BIOS:A,HDD:B,MAC:C,PI:C,NTFS,465,VOL:00abcdef,VOLNAME:Data", nullptr, "ok"},
      {"summary", "BIOS:A,HDD:LimitsOfAuthority,MAC:C,PI:C,NTFS,465,VOL:00abcdef,VOLNAME:Data", nullptr,
       "placeholder"},
  };
  for (const auto& c : kCases) {
    const FactReading fact{c.key, "", "", "", c.value, false};
    // Compares the characters, since two equal C strings need not share an address.
    EXPECT_STREQ(vornel::inspect::FactStatus(fact, c.source), c.status) << c.key << " " << c.value;
  }
}

}  // namespace
