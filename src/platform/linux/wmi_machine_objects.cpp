// BIOS, processors, operating system, computer system and disk drives for the WMI provider,
// from /sys/class/dmi/id, /proc/cpuinfo and the CPU topology, the kernel's host name,
// and the disks the backend names.
#include <algorithm>
#include <cstdio>
#include <set>

#include "platform/linux/ascii_case.h"
#include "platform/linux/disk_identity.h"
#include "platform/linux/file_tree.h"
#include "platform/linux/firmware_facts_file.h"
#include "platform/linux/kernel.h"
#include "platform/linux/wmi_files.h"
#include "platform/linux/wmi_objects.h"

namespace vornel::platform::linux_backend {
namespace {

std::string TrimBoth(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  return first == std::string::npos ? std::string() : TrimAsciiSpaceEnd(text.substr(first));
}

bool AllDigits(const std::string& text, std::size_t from, std::size_t count) {
  for (std::size_t i = from; i < from + count; ++i) {
    if (!IsAsciiDigit(text[i])) return false;
  }
  return true;
}

// "MM/DD/YYYY" as a CIM date-time "YYYYMMDD000000.000000+000".
std::optional<std::string> CimReleaseDate(const std::optional<std::string>& biosDate) {
  if (!biosDate || biosDate->size() != 10) return std::nullopt;
  const std::string& d = *biosDate;
  if (d[2] != '/' || d[5] != '/' || !AllDigits(d, 0, 2) || !AllDigits(d, 3, 2) || !AllDigits(d, 6, 4)) {
    return std::nullopt;
  }
  return d.substr(6, 4) + d.substr(0, 2) + d.substr(3, 2) + "000000.000000+000";
}

std::optional<std::string> DmiText(const char* name) { return ReadDmiAttribute(name); }

// The firmware's serial, which only root may read: for anyone else the one root recorded in
// the firmware-facts file, when that file can be used; else an empty text rather than a null,
// so that the BIOS pair, and the release date with it, is taken alike for every user (the
// serial itself then comes from the library's fallback).
WmiProperty SerialNumberProperty() {
  constexpr char kSerial[] = "product_serial";
  const LiveDmiRead live = ReadLiveDmi(kSerial);
  const FactsFileReading file = live.value ? FactsFileReading() : ReadFirmwareFactsFile();
  const RootOnlyChoice choice = ChooseRootOnlyDmi(kSerial, live, file);
  WmiProperty property = TextProperty("SerialNumber", choice.value);
  property.detail = choice.detail;
  return property;
}

// Physical packages: each online CPU not yet seen opens a package and marks its siblings.
std::size_t CountPackages() {
  const auto online = ReadTreeAttribute("/sys/devices/system/cpu/online");
  const auto cpus = online ? ParseCpuList(*online) : std::nullopt;
  if (!cpus || cpus->empty()) return 1;
  std::set<long> seen;
  std::size_t packages = 0;
  for (const long cpu : *cpus) {
    if (seen.count(cpu) != 0) continue;
    const std::string topology = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
    auto siblings = ReadTreeAttribute(topology + "package_cpus_list");
    if (!siblings) siblings = ReadTreeAttribute(topology + "core_siblings_list");
    const auto members = siblings ? ParseCpuList(*siblings) : std::nullopt;
    if (!members) return std::max<std::size_t>(packages, 1);
    seen.insert(members->begin(), members->end());
    seen.insert(cpu);
    ++packages;
  }
  return std::max<std::size_t>(packages, 1);
}

// "model name" of the first processor record of /proc/cpuinfo.
std::optional<std::string> CpuinfoModelName() {
  const auto record = ReadTreeFirstRecord("/proc/cpuinfo");
  if (!record) return std::nullopt;
  std::size_t start = 0;
  while (start < record->size()) {
    std::size_t end = record->find('\n', start);
    if (end == std::string::npos) end = record->size();
    const std::string line = record->substr(start, end - start);
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos && TrimBoth(line.substr(0, colon)) == "model name") {
      return TrimBoth(line.substr(colon + 1));
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<std::string> CpuidBrand(const LinuxWmiSources& sources) {
  if (!sources.cpuid || sources.cpuid(0x80000000u).eax < 0x80000004u) return std::nullopt;
  std::string brand;
  for (std::uint32_t leaf = 0x80000002u; leaf <= 0x80000004u; ++leaf) {
    const CpuidRegisters regs = sources.cpuid(leaf);
    for (const std::uint32_t word : {regs.eax, regs.ebx, regs.ecx, regs.edx}) {
      for (int b = 0; b < 4; ++b) brand.push_back(static_cast<char>((word >> (8 * b)) & 0xFF));
    }
  }
  brand.resize(brand.find('\0') == std::string::npos ? brand.size() : brand.find('\0'));
  const std::string trimmed = TrimBoth(brand);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

std::optional<std::string> ProcessorId(const LinuxWmiSources& sources) {
  if (!sources.cpuid) return std::nullopt;
  const CpuidRegisters leaf1 = sources.cpuid(1);
  char text[17];
  std::snprintf(text, sizeof text, "%08X%08X", static_cast<unsigned>(leaf1.edx), static_cast<unsigned>(leaf1.eax));
  return std::string(text);
}

// The computer name as the kernel services give it, from the kernel's host name.
std::optional<std::string> ComputerName() {
  const std::optional<std::string> host = ReadHostName();
  if (!host) return std::nullopt;
  const std::string computerName = ComputerNameFromHostName(*host);
  if (computerName.empty()) return std::nullopt;
  return computerName;
}

}  // namespace

std::vector<WmiObject> BiosObjects() {
  return {{
      SerialNumberProperty(),
      TextProperty("ReleaseDate", CimReleaseDate(DmiText("bios_date"))),
  }};
}

std::vector<WmiObject> ProcessorObjects(const LinuxWmiSources& sources) {
  auto name = CpuinfoModelName();
  if (!name || name->empty()) name = CpuidBrand(sources);
  const auto id = ProcessorId(sources);
  std::vector<WmiObject> objects;
  const std::size_t packages = CountPackages();
  for (std::size_t i = 0; i < packages; ++i) objects.push_back({TextProperty("Name", name), TextProperty("ProcessorId", id)});
  return objects;
}

std::vector<WmiObject> OperatingSystemObjects() {
  return {{TextProperty("CSName", ComputerName())}};
}

std::vector<WmiObject> ComputerSystemObjects() {
  return {{
      TextProperty("Manufacturer", DmiText("sys_vendor")),
      TextProperty("Model", DmiText("product_name")),
  }};
}

// The drives in drive order, up to the first whose serial can be read: the catalogue keeps
// PHYSICALDRIVE0's serial, else the first serial it is given, so no later drive can change
// what it keeps, and their serials (one sysfs and udev read each) are not read.
std::vector<WmiObject> DiskDriveObjects() {
  const std::vector<std::string> names = PhysicalDiskNames();
  std::vector<WmiObject> objects;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::optional<std::string> serial = DiskSerial(names[i]);
    objects.push_back({
        TextProperty("SerialNumber", serial),
        TextProperty("DeviceID", "\\\\.\\PHYSICALDRIVE" + std::to_string(i)),
    });
    if (serial) break;
  }
  return objects;
}

}  // namespace vornel::platform::linux_backend
