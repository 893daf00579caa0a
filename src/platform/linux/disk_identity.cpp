// Disk names and the facts sysfs and the udev database tell about each disk.
#include "platform/linux/disk_identity.h"

#include <algorithm>

#include "platform/linux/ascii_case.h"
#include "platform/linux/file_tree.h"
#include "platform/linux/wmi_files.h"

namespace vornel::platform::linux_backend {
namespace {

std::string TrimEnd(std::string text) {
  while (!text.empty() && IsAsciiSpace(text.back())) text.pop_back();
  return text;
}

bool LettersFrom(const std::string& name, std::size_t from) {
  if (name.size() <= from) return false;
  return std::all_of(name.begin() + static_cast<long>(from), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool DigitsBetween(const std::string& name, std::size_t from, std::size_t to) {
  if (to <= from || to > name.size()) return false;
  return std::all_of(name.begin() + static_cast<long>(from), name.begin() + static_cast<long>(to),
                     [](char c) { return IsAsciiDigit(c); });
}

std::optional<std::string> NonEmpty(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string value = TrimEnd(*text);
  if (value.find_first_not_of(' ') == std::string::npos) return std::nullopt;
  return value;
}

// The bus from the disk's name; for sd* disks from where the device sits (one link read).
std::uint32_t BusTypeOf(const std::string& name) {
  if (name.compare(0, 4, "nvme") == 0) return kBusTypeNvme;
  if (name.compare(0, 2, "vd") == 0 || name.compare(0, 3, "xvd") == 0) return kBusTypeVirtual;
  if (name.compare(0, 6, "mmcblk") == 0) return kBusTypeSd;
  if (name.compare(0, 2, "hd") == 0) return kBusTypeAta;
  const std::string target = ReadTreeLink("/sys/block/" + name).value_or("");
  if (target.find("/usb") != std::string::npos) return kBusTypeUsb;
  if (target.find("/ata") != std::string::npos) return kBusTypeSata;
  return kBusTypeScsi;
}

}  // namespace

bool IsDiskName(const std::string& name) {
  for (const char* prefix : {"sd", "vd", "xvd", "hd"}) {
    const std::string p = prefix;
    if (name.compare(0, p.size(), p) == 0 && LettersFrom(name, p.size())) return true;
  }
  if (name.compare(0, 4, "nvme") == 0) {
    const std::size_t n = name.find('n', 4);
    return n != std::string::npos && DigitsBetween(name, 4, n) && DigitsBetween(name, n + 1, name.size());
  }
  if (name.compare(0, 6, "mmcblk") == 0) return DigitsBetween(name, 6, name.size());
  return false;
}

std::vector<std::string> PhysicalDiskNames() {
  std::vector<std::string> names = ListTreeDirectory("/sys/block");
  names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return !IsDiskName(n); }),
              names.end());
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> SerialFromVpdPage80(const std::optional<std::string>& page) {
  constexpr std::size_t kHeader = 4;
  if (!page || page->size() < kHeader || static_cast<unsigned char>((*page)[1]) != 0x80) return std::nullopt;
  const std::size_t declared = (static_cast<unsigned char>((*page)[2]) << 8) | static_cast<unsigned char>((*page)[3]);
  const std::size_t length = std::min(declared, page->size() - kHeader);
  std::string serial = page->substr(kHeader, length);
  serial.resize(std::min(serial.size(), serial.find('\0')));
  return NonEmpty(serial);
}

std::optional<std::string> DiskSerial(const std::string& name) {
  const std::string block = "/sys/block/" + name;
  if (const auto dev = ReadTreeAttribute(block + "/dev")) {
    if (auto serial = NonEmpty(ReadUdevProperty("b" + TrimEnd(*dev), "ID_SERIAL_SHORT"))) return serial;
  }
  if (auto serial = NonEmpty(ReadTreeAttribute(block + "/serial"))) return serial;
  if (auto serial = NonEmpty(ReadTreeAttribute(block + "/device/serial"))) return serial;
  return SerialFromVpdPage80(ReadTreeFile(block + "/device/vpd_pg80", 4096));
}

DiskFacts ReadDiskFacts(const std::string& name) {
  DiskFacts facts;
  facts.name = name;
  facts.serial = DiskSerial(name);
  facts.busType = BusTypeOf(name);
  return facts;
}

}  // namespace vornel::platform::linux_backend
