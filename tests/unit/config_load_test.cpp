// LoadHostConfig on a simulated machine: the host's resource is found by name and type on
// every load, read whole, and its absence gives an empty configuration.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/host_config.h"
#include "platform/sim/sim.h"

namespace vornel {
namespace {

// Loads host configuration from machines described in JSON, then checks both the parsed values and
// the resource lookups recorded in the simulator's trace. The class installs the machine for its
// own lifetime and collects the matching trace lines, so a test must build it before calling
// LoadHostConfig and keep it alive until the lines are read.
class ConfigMachine {
 public:
  explicit ConfigMachine(const std::string& json) {
    sim::MachineResult parsed = sim::ParseMachine(json);
    EXPECT_TRUE(parsed.machine) << parsed.error;
    // EXPECT records a bad description but does not stop the constructor, so an empty machine
    // replaces it before the optional is dereferenced below.
    if (!parsed.machine) parsed = sim::ParseMachine("{}");
    m_scope.emplace(std::move(*parsed.machine), [this](const std::string& line) {
      if (line.find("\"op\":\"FindResourceA\"") != std::string::npos) m_finds.push_back(line);
    });
  }
  const std::vector<std::string>& Finds() {
    sim::FlushTrace();
    return m_finds;
  }

 private:
  // Declared before the scope, so it is built first and destroyed last: the callback held by the
  // scope appends to it.
  std::vector<std::string> m_finds;
  std::optional<sim::ScopedMachine> m_scope;
};

TEST(LoadHostConfig, ReadsTheHostsResourceAfreshEachTime) {
  ConfigMachine machine(R"({"hostConfig": "[System]\r\nMac_Tcp = 1\r\n[other]\nkey=v\n"})");
  const HostConfig first = LoadHostConfig();
  EXPECT_EQ(GetConfigValue(first, "SYSTEM", "MAC_TCP", ""), "1");
  EXPECT_EQ(GetConfigValue(first, "other", "KEY", ""), "v");
  EXPECT_EQ(first.values.size(), 2u);
  // The result is dropped because just the lookup matters: two loads must leave two trace lines,
  // which a cached configuration would not.
  LoadHostConfig();
  const auto& finds = machine.Finds();
  ASSERT_EQ(finds.size(), 2u);
  for (const std::string& line : finds) {
    EXPECT_NE(line.find(R"("name":"VORNEL_INI")"), std::string::npos) << line;
    EXPECT_NE(line.find(R"("type":23)"), std::string::npos) << line;
    EXPECT_NE(line.find(R"("ok":true)"), std::string::npos) << line;
  }
}

TEST(LoadHostConfig, NoResourceGivesAnEmptyConfiguration) {
  for (const char* json : {"{}", R"({"hostConfig": null})"}) {
    ConfigMachine machine(json);
    const HostConfig config = LoadHostConfig();
    EXPECT_TRUE(config.values.empty()) << json;
    EXPECT_EQ(GetConfigValue(config, "SYSTEM", "MAC_TCP", "fallback"), "fallback");
    ASSERT_EQ(machine.Finds().size(), 1u);
    EXPECT_NE(machine.Finds()[0].find(R"("ok":false)"), std::string::npos) << machine.Finds()[0];
  }
}

TEST(LoadHostConfig, ExactBytesOfALongResourceAreReadToTheEnd) {
  std::string text = "[SYSTEM]\nMAC_TCP=1\n";
  while (text.size() < 9000) text += "# a comment line that fills the text\n";
  text += "LAST=end";
  std::string hex;
  static const char kDigits[] = "0123456789abcdef";
  for (unsigned char c : text) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 0xF];
  }
  ConfigMachine machine(R"({"hostConfig": {"hex": ")" + hex + R"("}})");
  const HostConfig config = LoadHostConfig();
  EXPECT_EQ(GetConfigValue(config, "system", "mac_tcp", ""), "1");
  EXPECT_EQ(GetConfigValue(config, "system", "last", ""), "end");
}

}  // namespace
}  // namespace vornel
