// Fault injection and the balance of the simulated machine: the chosen operation fails as the
// Windows call fails, releases count but never fail, and the balance shows a leak and a
// release of something never acquired alike.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim.h"

namespace vornel {
namespace {

using platform::Current;

sim::Machine MachineFrom(const std::string& json) {
  sim::MachineResult result = sim::ParseMachine(json);
  EXPECT_TRUE(result.machine.has_value()) << result.error;
  return result.machine ? *result.machine : sim::Machine{};
}

const char kMachine[] = R"({"registry": {"HARDWARE\\DESCRIPTION\\System": {"SystemBiosDate": {"sz": "01/15/19"}}},
  "devices": {"\\\\.\\PhysicalDrive0": {"storageQuery": {"ok": true, "serial": "3132"}}},
  "physicalMemory": {"readable": true}, "plugin": {"present": true, "answer": "a;b;c;d;e"}})";

TEST(SimFaultTest, TheChosenOperationFailsAndOnlyThatOne) {
  std::vector<std::string> lines;
  sim::ScopedMachine machine(MachineFrom(kMachine), [&](const std::string& line) { lines.push_back(line); });
  sim::FailOperation(2);
  auto& registry = Current().registry;
  const auto key = registry.RegOpenKeyExA(platform::kLocalMachineKey, "HARDWARE\\DESCRIPTION\\System", platform::kKeyRead);
  ASSERT_TRUE(key.has_value());
  const platform::RegistryValue refused = registry.RegQueryValueExA(*key, "SystemBiosDate", 260);
  EXPECT_NE(platform::kErrorSuccess, refused.status);
  EXPECT_TRUE(refused.data.empty());
  EXPECT_EQ(platform::kErrorSuccess, registry.RegQueryValueExA(*key, "SystemBiosDate", 260).status);
  registry.RegCloseKey(*key);
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ(std::string::npos, lines[0].find("injected"));
  EXPECT_NE(std::string::npos, lines[1].find("\"injected\":true"));
  EXPECT_EQ(std::string::npos, lines[2].find("injected"));
  EXPECT_TRUE(sim::CountBalance().Zero());
}

// Each kind of operation fails in its Windows form.
TEST(SimFaultTest, FailureForms) {
  auto& p = Current();
  const auto failed = [&](int which) {
    sim::ScopedMachine machine(MachineFrom(kMachine));
    sim::FailOperation(1);
    switch (which) {
      case 0: return !p.deviceIo.CreateFileA("\\\\.\\PhysicalDrive0", 0, 3).has_value();
      case 1: return p.com.CoInitializeEx(0) == platform::kEFail;
      case 2: return p.firmware.ZwOpenSection("\\Device\\PhysicalMemory", 4).status < 0;
      case 3: return !p.libraries.LoadLibraryA("C:\\WINDOWS\\system32\\iphlpapi.dll").has_value();
      case 4: return !p.sockets.WSAStartup(0x0202);
      case 5: return p.ipHelper.GetAdaptersInfo(640).result == platform::kErrorNotSupported;
      case 6: return !p.kernel.GetSystemDirectoryA().has_value();
      case 7: return p.processor.Cpuid(0x80000000).eax == 0;
      case 8: return !p.libraries.GetModuleHandleA("kernel32.dll").has_value();
    }
    return false;
  };
  for (int which = 0; which <= 8; ++which) EXPECT_TRUE(failed(which)) << which;
  EXPECT_TRUE(sim::CountBalance().Zero());
}

// A trace that fails (a sink that throws stands for running out of memory while the line is
// written): an acquisition whose operation throws is not counted, since the caller never got
// it and will never give it back; a release neither throws nor fails to count.
TEST(SimFaultTest, FailingTraceNeitherCountsAcquisitionsNorBreaksReleases) {
  bool failing = false;
  sim::ScopedMachine machine(MachineFrom(kMachine), [&](const std::string&) {
    if (failing) throw std::bad_alloc();
  });
  auto& p = Current();
  failing = true;
  EXPECT_THROW(p.registry.RegOpenKeyExA(platform::kLocalMachineKey, "HARDWARE", platform::kKeyRead), std::bad_alloc);
  EXPECT_THROW(p.com.CoInitializeEx(0), std::bad_alloc);
  EXPECT_THROW(p.sockets.WSAStartup(0x0202), std::bad_alloc);
  EXPECT_TRUE(sim::CountBalance().Zero());

  failing = false;
  const auto key = p.registry.RegOpenKeyExA(platform::kLocalMachineKey, "HARDWARE", platform::kKeyRead);
  const auto device = p.deviceIo.CreateFileA("\\\\.\\PhysicalDrive0", 0, 3);
  const auto library = p.libraries.LoadLibraryA("C:\\WINDOWS\\system32\\ole32.dll");
  ASSERT_TRUE(key && device && library);
  EXPECT_GE(p.com.CoInitializeEx(0), 0);
  failing = true;
  p.registry.RegCloseKey(*key);
  p.deviceIo.CloseHandle(*device);
  p.libraries.FreeLibrary(*library);
  p.com.CoUninitialize();
  EXPECT_TRUE(sim::CountBalance().Zero());
}

TEST(SimFaultTest, BalanceShowsLeaksAndExtraReleases) {
  sim::ScopedMachine machine(MachineFrom(kMachine));
  auto& p = Current();
  const auto device = p.deviceIo.CreateFileA("\\\\.\\PhysicalDrive0", 0, 3);
  ASSERT_TRUE(device.has_value());
  EXPECT_TRUE(p.sockets.WSAStartup(0x0202));
  EXPECT_EQ(1, sim::CountBalance().handles);
  EXPECT_EQ(1, sim::CountBalance().sockets);
  p.deviceIo.CloseHandle(*device);
  p.deviceIo.CloseHandle(*device);  // a second close of the same handle
  p.sockets.WSACleanup();
  p.com.CoUninitialize();            // leaves an apartment never entered
  const sim::Balance balance = sim::CountBalance();
  EXPECT_EQ(-1, balance.handles);
  EXPECT_EQ(0, balance.sockets);
  EXPECT_EQ(-1, balance.com);
  EXPECT_FALSE(balance.Zero());
}

}  // namespace
}  // namespace vornel
