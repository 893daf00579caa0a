// The 40-digit disk serial form: hexadecimal pairs decoded, neighbours exchanged, the text
// cut at a decoded zero byte or at the first pair that is not hexadecimal.
#include <gtest/gtest.h>

#include "wmi/wmi_getters.h"
#include "wmi_sim_test_support.h"

namespace vornel {
namespace {

using namespace wmi_test;

struct DecodeCase {
  const char* what;
  std::string value;
  std::string delivered;
};

const DecodeCase kDecodeCases[] = {
    // "WD-WCAV12345678" space-padded to 20 bytes, stored as swapped pairs.
    {"twenty bytes swapped", "2020202057202d44435756413231343336353837", "     WD-WCAV12345678"},
    {"upper-case digits", "2020202057202D44435756413231343336353837", "     WD-WCAV12345678"},
    {"second pair not hexadecimal", "41G1424344454647484950515253545556575859", ""},
    {"stops at the fifth pair", "414243444Z454647484950515253545556575859", "BADC"},
    {"odd length drops the unpaired byte", "41424344454X4647484950515253545556575859", "BADC"},
    {"decoded zero byte ends the text", "4142004344454647484950515253545556575859", "BA"},
    {"zero byte in the first pair", "0041424344454647484950515253545556575859", ""},
    {"39 characters are kept", "414243444546474849505152535455565758595", "414243444546474849505152535455565758595"},
    {"41 characters are kept", "41424344454647484950515253545556575859600", "41424344454647484950515253545556575859600"},
    {"a short serial is kept", "  WD-WCAV12345678", "  WD-WCAV12345678"},
    {"empty is kept", "", ""},
};

TEST(WmiDiskSerialTest, DecodesTheFortyDigitForm) {
  for (const DecodeCase& c : kDecodeCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DecodeWmiDiskSerial(c.value), c.delivered);
  }
}

// The getter decodes what the snapshot holds and still answers 0 when the decoded text is
// empty.
TEST(WmiDiskSerialTest, GetterDeliversTheDecodedText) {
  for (const DecodeCase& c : kDecodeCases) {
    if (c.value.empty()) continue;
    SCOPED_TRACE(c.what);
    TracedMachine machine(WmiMachine({Answer(
        kDiskQuery, {"{\"SerialNumber\":" + Text(c.value) + ",\"deviceid\":" + Text("\\\\.\\PHYSICALDRIVE0") + "}"})}));
    std::string serial = "untouched";
    EXPECT_EQ(WmiGetDiskSerial(serial), 0);
    EXPECT_EQ(serial, c.delivered);
    // The snapshot keeps the value as WMI gave it.
    std::vector<std::string> values;
    EXPECT_EQ(WmiGetValues(WMI_DISK_SERIAL, values), 0);
    EXPECT_EQ(values, std::vector<std::string>{c.value});
  }
}

}  // namespace
}  // namespace vornel
