// libvornel.so end to end on Linux: the answers that come from the WMI snapshot equal what
// this test reads itself from the same Linux sources (CPUID, /proc/cpuinfo, the host name,
// /sys/class/dmi/id). Run once on the machine as it is, and once (as root) in private
// namespaces with firmware files and a host name of the test's own, where it also changes
// a file after the first call.
#include <cpuid.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace {

using TextExport = int32_t (*)(char*, int32_t);

std::string Call(const char* name) {
  static void* library = dlopen(VORNEL_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(library, nullptr) << dlerror();
  if (library == nullptr) return std::string();
  const auto call = reinterpret_cast<TextExport>(dlsym(library, name));
  EXPECT_NE(call, nullptr) << name;
  if (call == nullptr) return std::string();
  char buffer[512];
  const int32_t length = call(buffer, sizeof buffer);
  return std::string(buffer, static_cast<std::size_t>(std::clamp<int32_t>(length, 0, sizeof buffer - 1)));
}

std::optional<std::string> FirstLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  if (!file || !std::getline(file, line)) return std::nullopt;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool InFixture() { return std::getenv("VORNEL_WMI_E2E_FIXTURE") != nullptr; }

TEST(WmiLinuxEndToEnd, ProcessorIdentifierIsCpuidLeafOne) {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  __cpuid(1, eax, ebx, ecx, edx);
  char expected[17];
  std::snprintf(expected, sizeof expected, "%08X%08X", edx, eax);
  EXPECT_EQ(Call("DLL_VN_GetCPUSerial"), expected);
}

TEST(WmiLinuxEndToEnd, ProcessorNameIsTheModelNameWithoutCount) {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line, model;
  while (std::getline(cpuinfo, line) && !line.empty()) {
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos && Trim(line.substr(0, colon)) == "model name") {
      model = Trim(line.substr(colon + 1));
      break;
    }
  }
  if (model.empty()) GTEST_SKIP() << "no model name in /proc/cpuinfo";
  EXPECT_EQ(Call("DLL_VN_GetCpuBrand"), model);
}

TEST(WmiLinuxEndToEnd, ComputerNameIsTheHostNameAsNetBiosName) {
  std::string host = FirstLine("/proc/sys/kernel/hostname").value_or("");
  host = host.substr(0, host.find('.'));
  host = host.substr(0, 15);
  for (char& c : host) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_FALSE(host.empty());
  EXPECT_EQ(Call("DLL_VN_GetComputerName"), host);
  if (InFixture()) {
    EXPECT_EQ(host, "E2E-WMI-HOST-NA");
  }
}

// The snapshot's BIOS pair needs the serial (readable by root) and a date; the library then
// answers the release date trimmed of "0+. " at both ends.
std::optional<std::string> ExpectedBiosDate() {
  const auto date = FirstLine("/sys/class/dmi/id/bios_date");
  const auto serial = FirstLine("/sys/class/dmi/id/product_serial");
  if (!date || !serial || date->size() != 10 || (*date)[2] != '/' || (*date)[5] != '/') return std::nullopt;
  std::string cim = date->substr(6, 4) + date->substr(0, 2) + date->substr(3, 2) + "000000.000000+000";
  cim.erase(cim.find_last_not_of("0+. ") + 1);
  cim.erase(0, cim.find_first_not_of("0+. "));
  return cim;
}

TEST(WmiLinuxEndToEnd, BiosDateIsTheFirmwareDate) {
  const auto expected = ExpectedBiosDate();
  if (!expected) GTEST_SKIP() << "no readable firmware serial and date on this machine";
  EXPECT_EQ(Call("DLL_VN_GetBiosDate"), *expected);
  if (InFixture()) {
    EXPECT_EQ(*expected, "2019123");
  }
}

// Later calls answer from the snapshot: a firmware date changed after the first call is not
// seen (the provider would read the new file at a new query).
TEST(WmiLinuxEndToEnd, LaterCallsAnswerFromTheSnapshot) {
  const std::string first[] = {Call("DLL_VN_GetCPUSerial"), Call("DLL_VN_GetCpuBrand"), Call("DLL_VN_GetBiosDate"),
                               Call("DLL_VN_GetComputerName")};
  if (InFixture()) {
    std::ofstream("/sys/class/dmi/id/bios_date", std::ios::trunc) << "07/04/2021\n";
    ASSERT_EQ(FirstLine("/sys/class/dmi/id/bios_date").value_or(""), "07/04/2021");
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Call("DLL_VN_GetCPUSerial"), first[0]);
    EXPECT_EQ(Call("DLL_VN_GetCpuBrand"), first[1]);
    EXPECT_EQ(Call("DLL_VN_GetBiosDate"), first[2]);
    EXPECT_EQ(Call("DLL_VN_GetComputerName"), first[3]);
  }
}

}  // namespace
