// ComputeMachineDigest on a collector over the simulated machine: computed once per collector
// (a second request asks no source), again in the next collector, and kept in the collector's
// 48-byte area with zeros after the 16 digest bytes.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <optional>
#include <string>

#include "collector/hardware_collector.h"
#include "platform/sim/sim.h"

namespace vornel {
namespace {

// No WMI, no firmware, no drives, no adapters: the fallback ingredient answers, after the
// volumes and the CPUID leaves have been asked.
constexpr char kMachine[] = R"({
  "cpuid": {"0x1": ["0x000906EA", 0, 0, 0], "0x3": [0, 0, "0x55667788", "0x99AABBCC"]},
  "volumes": [{"root": "C:\\", "type": 3, "serial": "0xFFFFFFFF", "fileSystem": "NTFS", "totalBytes": 1}]
})";

class MachineDigestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::MachineResult parsed = sim::ParseMachine(kMachine);
    ASSERT_TRUE(parsed.machine) << parsed.error;
    m_scope.emplace(std::move(*parsed.machine), [this](const std::string& line) {
      if (line.find("\"op\":\"GetLogicalDriveStringsA\"") != std::string::npos) ++m_driveLists;
    });
  }
  int DriveLists() {
    sim::FlushTrace();
    return m_driveLists;
  }

 private:
  std::optional<sim::ScopedMachine> m_scope;
  int m_driveLists = 0;
};

TEST_F(MachineDigestTest, ComputedOncePerCollector) {
  unsigned char expected[16];
  const std::string ingredient = "-1-000906EA-99AABBCC-55667788";
  EVP_Digest(ingredient.data(), ingredient.size(), expected, nullptr, EVP_md5(), nullptr);

  CHardwareCollector collector;
  EXPECT_EQ(collector.MachineDigestLength(), 0);
  int length = -1;
  const std::uint8_t* digest = collector.ComputeMachineDigest(&length);
  EXPECT_EQ(length, 16);
  EXPECT_EQ(digest, collector.MachineDigest());
  EXPECT_EQ(std::memcmp(digest, expected, 16), 0);
  const std::uint8_t zeros[32] = {};
  EXPECT_EQ(std::memcmp(digest + 16, zeros, 32), 0);
  EXPECT_EQ(DriveLists(), 1);

  EXPECT_EQ(collector.ComputeMachineDigest(nullptr), digest);
  std::string code;
  collector.ReadMachineCode(code);
  EXPECT_EQ(code, std::string(reinterpret_cast<const char*>(expected), 16));
  EXPECT_EQ(DriveLists(), 1) << "a second request in the same collector asked the sources again";

  CHardwareCollector next;
  EXPECT_EQ(next.MachineDigestLength(), 0);
  next.ComputeMachineDigest(nullptr);
  EXPECT_EQ(DriveLists(), 2);
  EXPECT_EQ(std::memcmp(next.MachineDigest(), expected, 16), 0);
}

}  // namespace
}  // namespace vornel
