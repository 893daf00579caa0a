// The hardware triple: each text fitted to the most DLL_VN_GetHardware writes to one buffer,
// and the export writing exactly the returned lengths into buffers of that size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collector/hardware_collector.h"
#include "platform/sim/sim.h"
#include "vornel/vornel.h"
#include "wmi/wmi_snapshot.h"

namespace vornel {
namespace {

// Checks how long hardware texts are cut to the export's maximum, and that the export itself stays
// within the lengths it returns. The first test calls the fitting function directly with texts
// around the limit. The second installs a simulated machine whose plugin gives a fixed answer,
// calls the export, and inspects its three buffers byte by byte.
constexpr std::size_t kMost = VORNEL_HARDWARE_TEXT_MAX;

std::string Entries(std::size_t count) {
  std::string list;
  for (std::size_t i = 0; i < count; ++i) list += "00-1a-2b-3c-4d-5e;";  // 18 bytes an entry
  return list;
}

TEST(FitHardwareTextTest, CutsOnlyWhatIsLongerThanTheMaximum) {
  const std::size_t fitting = kMost / 18;  // 455 whole entries fit, 10 bytes left over
  struct Case {
    const char* name;
    std::string text;
    HardwareTextKind kind;
    std::string fitted;
  };
  // A MAC list is cut back to its last separator within the maximum, so no partial entry remains;
  // without one it is cut at the maximum like other text. 456 entries are 8208 bytes: as a list
  // they shrink to 455 entries, 8190 bytes, but as other text to 8200, ending inside an entry.
  const Case cases[] = {
      {"short list", Entries(3), HardwareTextKind::MacList, Entries(3)},
      {"list of exactly the maximum", std::string(kMost - 1, 'a') + ";", HardwareTextKind::MacList,
       std::string(kMost - 1, 'a') + ";"},
      {"longer list: whole entries only", Entries(fitting + 20), HardwareTextKind::MacList, Entries(fitting)},
      {"entry ending right at the maximum", std::string(kMost - 1, 'a') + ";b;", HardwareTextKind::MacList,
       std::string(kMost - 1, 'a') + ";"},
      {"list without a separator in reach", std::string(kMost + 5, 'a') + ";", HardwareTextKind::MacList,
       std::string(kMost, 'a')},
      {"other text at the maximum", std::string(kMost, 'x'), HardwareTextKind::Other, std::string(kMost, 'x')},
      {"other text one longer", std::string(kMost + 1, 'x'), HardwareTextKind::Other, std::string(kMost, 'x')},
      {"other text with separators is cut at the maximum", Entries(fitting + 1), HardwareTextKind::Other,
       Entries(fitting + 1).substr(0, kMost)},
      {"empty", "", HardwareTextKind::MacList, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fitted = FitHardwareText(c.text, c.kind);
    EXPECT_LE(fitted.size(), kMost);
    EXPECT_EQ(fitted, c.fitted);
  }
}

// Three buffers of the documented size, guarded: the export writes the returned lengths and
// not a byte more, whatever the companion answers.
TEST(HardwareTripleTest, WritesTheReturnedLengthsIntoBuffersOfTheMaximum) {
  // Fields are separated by semicolons: the third, 3980 characters long, is expected in the MAC
  // buffer and the fourth, S1, in the disk buffer.
  const std::string answer = "a;b;" + std::string(3980, 'm') + ";S1;e";
  WmiResetSnapshot();
  auto parsed = sim::ParseMachine("{\"plugin\": {\"answer\": \"" + answer + "\"}}");
  // ASSERT leaves the test here, because the next line dereferences the optional.
  ASSERT_TRUE(parsed.machine) << parsed.error;
  sim::ScopedMachine machine(std::move(*parsed.machine));
  constexpr std::size_t kGuard = 64;
  constexpr char kFill = '\x5A';
  std::vector<char> buffers[3];
  // Each buffer is the maximum plus 64 guard bytes, all preset to one value, so a write past the
  // text shows up as a changed byte.
  for (auto& buffer : buffers) buffer.assign(kMost + kGuard, kFill);
  const HardwareTextLengths lengths = DLL_VN_GetHardware(buffers[0].data(), buffers[1].data(), buffers[2].data());
  const std::int32_t got[3] = {lengths.summaryLength, lengths.hddLength, lengths.macLength};
  // The strings are built from the returned lengths, as the export adds no terminating zero; the
  // scan below would report one.
  EXPECT_EQ(std::string(buffers[1].data(), static_cast<std::size_t>(got[1])), "S1");
  EXPECT_EQ(std::string(buffers[2].data(), static_cast<std::size_t>(got[2])), std::string(3980, 'm'));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_GE(got[i], 0);
    // Checked before the scan, since a length past the buffer's end would leave the loop nothing
    // to compare.
    ASSERT_LE(static_cast<std::size_t>(got[i]), kMost);
    // Starts right after the text, so the unused part of the maximum is covered along with the
    // guard: for S1 that is byte 2 onwards.
    for (std::size_t at = static_cast<std::size_t>(got[i]); at < buffers[i].size(); ++at) {
      ASSERT_EQ(buffers[i][at], kFill) << "byte " << at << " written";
    }
  }
  WmiResetSnapshot();
}

}  // namespace
}  // namespace vornel
