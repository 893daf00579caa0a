// Fuzz target: the sysfs, procfs and udev texts the Linux backend reads. The first byte of
// the input picks one file of a scratch file-tree root (the mount table, a DMI attribute, the
// processor list, the host name, a udev record, a network interface's or a disk's attribute),
// the rest becomes its content, and the backend's readers of that file run over it. No text
// may crash the library.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/linux/disk_identity.h"
#include "platform/linux/file_tree.h"
#include "platform/linux/kernel.h"
#include "platform/linux/mount_table.h"
#include "platform/linux/policy/drive_order.h"
#include "platform/linux/registry.h"
#include "platform/linux/volumes.h"
#include "platform/linux/wmi_files.h"
#include "platform/linux/wmi_objects.h"

namespace {

namespace lb = vornel::platform::linux_backend;

lb::LinuxWmiSources FixedSources() {
  lb::LinuxWmiSources sources;
  sources.cpuid = [](std::uint32_t leaf) { return vornel::platform::CpuidRegisters{leaf, 0, 0, 0x178BFBFF}; };
  // One link, eth0 with index 2, as the fixture's class/net entry names it.
  sources.links = [] {
    lb::NetLink link;
    link.index = 2;
    link.name = "eth0";
    link.address = {0x02, 0, 0, 0, 0, 0x02};
    return std::optional<std::vector<lb::NetLink>>(std::vector<lb::NetLink>{link});
  };
  sources.addresses = [](std::vector<lb::NetLink>& links) {
    for (lb::NetLink& link : links) link.ipv4.push_back(0x1401A8C0u);
    return true;
  };
  return sources;
}

void ReadMounts() {
  const auto drives = lb::AssignDrives();
  if (drives.empty() || drives.front().letter != 'C') std::abort();
  for (const lb::Drive& drive : drives) {
    if (!lb::FindDrive(std::string(1, drive.letter) + ":")) std::abort();
  }
  lb::ReadRootFacts();
}
void ReadBios() { lb::BiosObjects(); }
void ReadComputerSystem() { lb::ComputerSystemObjects(); }
void ReadProcessors() { lb::ProcessorObjects(FixedSources()); }
void ReadHost() {
  if (const auto name = lb::ReadHostName()) {
    if (lb::ComputerNameFromHostName(*name).size() > 15) std::abort();
  }
  lb::OperatingSystemObjects();
}
void ReadAdapters() {
  for (const lb::WmiObject& adapter : lb::NetworkAdapterObjects(FixedSources())) {
    for (const lb::WmiProperty& property : adapter) {
      if (property.name == "MACAddress" && property.value.kind == vornel::platform::WmiValue::Kind::Text) {
        lb::AdapterConfigurationObjects(FixedSources(), property.value.text);
      }
    }
  }
}
void ReadDisks() {
  // The reader and the policy themselves: the backend's drive order is held for a moment
  // after each read, and the next input comes sooner than that.
  const std::vector<lb::DiskFacts> disks = lb::ReadDisks();
  if (lb::policy::OrderPhysicalDrives(disks, lb::ReadRootFacts()).size() != disks.size()) std::abort();
  lb::ReadStorageFacts("sda");
  lb::DiskDriveObjects();
  lb::ReadUdevProperty("b8:0", "ID_SERIAL_SHORT");
}

struct Source {
  const char* file;
  void (*read)();
  const char* standing = "";  // the content between inputs
};

const Source kSources[] = {
    {"/proc/self/mountinfo", ReadMounts},
    {"/sys/class/dmi/id/bios_date", ReadBios},
    {"/sys/class/dmi/id/product_serial", ReadBios},
    {"/sys/class/dmi/id/sys_vendor", ReadComputerSystem},
    {"/sys/class/dmi/id/product_name", ReadComputerSystem},
    {"/proc/cpuinfo", ReadProcessors},
    {"/proc/sys/kernel/hostname", ReadHost},
    {"/run/udev/data/n2", ReadAdapters},
    // eth0 stands as this namespace's link (its index and address), so its device and udev
    // record are read when the other file is the input.
    {"/sys/class/net/eth0/address", ReadAdapters, "02:00:00:00:00:02\n"},
    {"/sys/class/net/eth0/ifindex", ReadAdapters, "2\n"},
    {"/run/udev/data/b8:0", ReadDisks},
    {"/sys/block/sda/dev", ReadDisks},
    {"/sys/block/sda/serial", ReadDisks},
    {"/sys/block/sda/device/serial", ReadDisks},
    {"/sys/block/sda/device/vpd_pg80", ReadDisks},
    {"/sys/block/sda/removable", ReadMounts},
    {"/sys/block/sda/device/type", ReadDisks},
};
constexpr std::size_t kSourceCount = sizeof kSources / sizeof kSources[0];

std::string g_root;

void MakeDirectories(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    ::mkdir(path.substr(0, slash).c_str(), 0700);
  }
}

void WriteFile(const std::string& path, const std::string& content) {
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/vornel-fuzz-tree-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  if (made == nullptr) std::abort();
  g_root = made;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(g_root, ignored);
  });
  for (const Source& source : kSources) {
    MakeDirectories(g_root + source.file);
    WriteFile(g_root + source.file, source.standing);
  }
  MakeDirectories(g_root + "/sys/devices/pci0000:00/0000:00:03.0/");
  ::symlink("/sys/devices/pci0000:00/0000:00:03.0", (g_root + "/sys/class/net/eth0/device").c_str());
  lb::SetFileTreeRoot(g_root);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Source& source = kSources[data[0] % kSourceCount];
  const std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);
  WriteFile(g_root + source.file, content);
  source.read();
  // Pure decoders of the same texts.
  lb::RegistryBiosDate(content);
  lb::SerialFromUuidText(content);
  lb::OverlayUpperDirectory(content);
  lb::StablePathFromSysfs(content, content);
  if (lb::DecodeUdevName(content).size() > content.size()) std::abort();
  WriteFile(g_root + source.file, source.standing);
  return 0;
}
