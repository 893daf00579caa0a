// The system identity probes: CPU serial and brand, BIOS date, computer name and a fresh
// GUID. Each asks the WMI snapshot first (but the GUID) and falls back to the native source.
#include <cstdio>
#include <cstring>
#include <optional>

#include "collector/hardware_collector.h"
#include "collector/source_note.h"
#include "platform/platform.h"
#include "platform/scoped.h"
#include "probes/text_format.h"
#include "wmi/wmi_getters.h"

namespace vornel {
namespace {

constexpr char kBiosDateKey[] = "HARDWARE\\DESCRIPTION\\System";
constexpr char kBiosDateValue[] = "SystemBiosDate";
constexpr std::uint32_t kBiosDateBufferSize = 10;
// A SystemBiosDate longer than this is no date: the probe answers as if it were missing,
// rather than asking for whatever size the registry reports.
constexpr std::uint32_t kBiosDateLongestValue = 256;

// The 48 brand bytes of leaves 0x80000002..4, up to the first zero byte; nullopt when the
// processor has no brand leaves.
std::optional<std::string> ReadCpuBrandString() {
  auto& processor = platform::Current().processor;
  char brand[64] = {};
  if (processor.Cpuid(0x80000000u).eax < 0x80000004u) return std::nullopt;
  for (std::uint32_t leaf = 0; leaf < 3; ++leaf) {
    const auto regs = processor.Cpuid(0x80000002u + leaf);
    const std::uint32_t words[4] = {regs.eax, regs.ebx, regs.ecx, regs.edx};
    for (int w = 0; w < 4; ++w) {
      for (int b = 0; b < 4; ++b) {
        brand[leaf * 16 + static_cast<std::uint32_t>(w) * 4 + static_cast<std::uint32_t>(b)] =
            static_cast<char>((words[w] >> (8 * b)) & 0xFF);
      }
    }
  }
  return std::string(brand, strnlen(brand, sizeof brand));
}

std::uint32_t CountProcessors() {
  auto& p = platform::Current();
  bool native = false;
  if (const auto kernel32 = p.libraries.GetModuleHandleA("kernel32.dll")) {
    native = p.libraries.GetProcAddress(*kernel32, "GetNativeSystemInfo").has_value();
  }
  const platform::SystemInfo info = native ? p.kernel.GetNativeSystemInfo() : p.kernel.GetSystemInfo();
  return info.numberOfProcessors;
}

// Trims every character of "0+. " from the end, then from the start.
std::string TrimReleaseDate(const std::string& date) {
  constexpr char kTrimmed[] = "0+. ";
  const std::size_t last = date.find_last_not_of(kTrimmed);
  if (last == std::string::npos) return std::string();
  const std::size_t first = date.find_first_not_of(kTrimmed);
  return date.substr(first, last - first + 1);
}

// The two-digit year of a registry date gets its century: 80 and below are 20xx, above 19xx.
// A year already written with four digits is kept as it is.
std::string WidenYear(const std::string& value) {
  const std::size_t slash = value.rfind('/');
  const std::string head = slash == std::string::npos ? std::string() : value.substr(0, slash + 1);
  const std::string year = slash == std::string::npos ? value : value.substr(slash + 1);
  std::size_t digits = 0;
  while (digits < year.size() && year[digits] >= '0' && year[digits] <= '9') ++digits;
  if (digits >= 4) return value;
  const long number = DecimalAtol(year);
  return head + (number <= 80 ? "20" : "19") + year;
}

}  // namespace

void CHardwareCollector::ReadCpuSerial(std::string& text) {
  if (WmiGetProcessorId(text) == 0) return;
  auto& processor = platform::Current().processor;
  const std::uint32_t signature = processor.Cpuid(1).eax;
  const auto serial = processor.Cpuid(3);
  text = FormatText("%08X-%08X-%08X", signature, serial.edx, serial.ecx);
  NoteSource("CPUID", true);
}

int CHardwareCollector::ReadCpuBrand(std::string& text) {
  if (WmiGetCpuName(text) == 0) return 1;
  const auto brand = ReadCpuBrandString();
  if (!NoteSource("CPUID brand leaves", brand && !brand->empty())) return 0;
  text = *brand;
  const std::uint32_t count = CountProcessors();
  if (count > 1) text += FormatText("*%d", static_cast<int>(count));
  return 1;
}

int CHardwareCollector::ReadBiosDate(std::string& text) {
  std::string date;
  if (WmiGetBiosReleaseDate(date) == 0) {
    text = TrimReleaseDate(date);
    return 1;
  }
  return NoteSource("registry SystemBiosDate", ReadRegistryBiosDate(text) == 1) ? 1 : 0;
}

int CHardwareCollector::ReadRegistryBiosDate(std::string& text) {
  auto& registry = platform::Current().registry;
  const ScopedRegistryKey key(registry.RegOpenKeyExA(platform::kLocalMachineKey, kBiosDateKey, platform::kKeyRead));
  if (!key) return 0;
  platform::RegistryValue value = registry.RegQueryValueExA(key.Get(), kBiosDateValue, kBiosDateBufferSize);
  if (value.status == platform::kErrorMoreData && value.dataSize > kBiosDateBufferSize) {
    // Dates of ten or more characters do not fit the usual buffer: read them whole, up to
    // the longest value a date can be.
    if (value.dataSize > kBiosDateLongestValue) return 0;
    value = registry.RegQueryValueExA(key.Get(), kBiosDateValue, value.dataSize);
  }
  if (value.status != platform::kErrorSuccess) return 0;
  text = WidenYear(TextUpToZero(value.data));
  return 1;
}

int CHardwareCollector::ReadComputerName(std::string& text) {
  if (WmiGetComputerName(text) == 0) return 1;
  constexpr std::uint32_t kNameBufferSize = 16;
  const auto name = platform::Current().kernel.GetComputerNameA(kNameBufferSize);
  if (NoteSource("GetComputerNameA", name && !name->empty())) {
    text = name->substr(0, kNameBufferSize - 1);
    return 1;
  }
  text = "Unable to Get Computer Name";
  return 0;
}

int CHardwareCollector::CreateGuidText(std::string& text) {
  // Left again on every way out, formatting included; a refused entry leaves the thread as
  // it was.
  const ScopedComApartment apartment = ScopedComApartment::Initialize();
  const platform::GuidResult created = platform::Current().com.CoCreateGuid();
  if (!NoteSource("CoCreateGuid", created.hr == platform::kSOk)) {
    // No GUID: the text stays empty, so the host sees a length of 0 rather than a GUID.
    text.clear();
    return 0;
  }
  const platform::Guid& g = created.guid;
  text = FormatText("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1, g.data2, g.data3, g.data4[0],
                    g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return 1;
}

}  // namespace vornel
