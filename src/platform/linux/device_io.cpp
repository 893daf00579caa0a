// Drive requests on Linux. Opening with access 0 names the disk without opening its node,
// as Windows needs no rights for the storage query; any other access opens the node (root
// or the disk group, as SMART needs an administrator on Windows). SMART and miniport
// identify requests become ATA IDENTIFY; the storage query answers the serial the kernel and
// udev report. A request the disk cannot answer fails as it fails on Windows.
#include "platform/linux/device_io.h"
#include "platform/linux/backend.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/ascii_case.h"
#include "platform/linux/ata_identify.h"
#include "platform/linux/disk_identity.h"
#include "probes/drive_requests.h"
#include "probes/little_endian.h"

namespace vornel::platform::linux_backend {
namespace {

// The control codes and block layouts are the core's (probes/drive_requests.h); these are
// the smallest blocks the Windows drivers accept, which the backend checks as they do.
constexpr std::size_t kCommandInputMinimum = 32;     // sizeof(SENDCMDINPARAMS) - 1
constexpr std::size_t kResultSize = 16 + 512;        // SENDCMDOUTPARAMS with the record
constexpr std::size_t kDescriptorHeaderSize = 8;     // STORAGE_DESCRIPTOR_HEADER
constexpr std::uint32_t kLargestOutput = 1u << 24;   // larger outputs are refused, not allocated
constexpr std::uint8_t kDeviceMapPrimaryMaster = 0x01;

// "PREFIX<digits>SUFFIX" without regard to ASCII case; the number, or nothing.
std::optional<unsigned> NumberedName(const std::string& name, const std::string& prefix, const std::string& suffix) {
  if (name.size() <= prefix.size() + suffix.size()) return std::nullopt;
  if (!SameNameIgnoringCase(name.substr(0, prefix.size()), prefix)) return std::nullopt;
  if (!SameNameIgnoringCase(name.substr(name.size() - suffix.size()), suffix)) return std::nullopt;
  const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return static_cast<unsigned>(std::stoul(digits));
}

// The disk's node, opened for reading even when Windows asks for read and write: the identify
// requests need no more (SG_IO checks CAP_SYS_RAWIO, not the open mode), the same users can
// open it, and closing a disk opened for writing makes udev probe it again (its inotify
// watch on block devices), which every call of the library would otherwise set off.
UniqueFd OpenNode(const std::string& disk) { return OpenReadOnly(RootedPath("/dev/" + disk), O_NONBLOCK); }

DeviceIoResult Failed(std::uint32_t outputSize) {
  DeviceIoResult result;
  if (outputSize <= kLargestOutput) result.output.assign(outputSize, 0);
  return result;
}

DeviceIoResult Answered(std::vector<std::uint8_t> output) {
  DeviceIoResult result;
  result.ok = true;
  result.output = std::move(output);
  return result;
}

// IDENTIFY DEVICE, else IDENTIFY PACKET DEVICE: the device map the answer stands for.
DeviceIoResult SmartVersion(const UniqueFd& node, std::uint32_t outputSize) {
  if (!node.Valid() || outputSize < kVersionBlockSize) return Failed(outputSize);
  if (IdentifyDisk(node.Get(), kIdentifyDeviceCommand)) return Answered(SmartVersionBlock(kDeviceMapPrimaryMaster, outputSize));
  if (IdentifyDisk(node.Get(), kIdentifyPacketDeviceCommand)) {
    return Answered(SmartVersionBlock(kDeviceMapPrimaryMaster | kDeviceMapPacketBit, outputSize));
  }
  return Failed(outputSize);
}

DeviceIoResult SmartReceive(const UniqueFd& node, const std::vector<std::uint8_t>& input, std::uint32_t outputSize) {
  if (!node.Valid() || input.size() < kCommandInputMinimum || outputSize < kResultSize) return Failed(outputSize);
  const std::uint8_t command = input[10];
  if (command != kIdentifyDeviceCommand && command != kIdentifyPacketDeviceCommand) return Failed(outputSize);
  const auto record = IdentifyDisk(node.Get(), command);
  if (!record) return Failed(outputSize);
  return Answered(SmartResultBlock(*record, outputSize));
}

DeviceIoResult StorageQuery(const std::string& disk, const std::vector<std::uint8_t>& input, std::uint32_t outputSize) {
  // StorageDeviceProperty (0), PropertyStandardQuery (0).
  if (input.size() < kPropertyQuerySize || Get32(input, 0) != 0 || Get32(input, 4) != 0 ||
      outputSize < kDescriptorHeaderSize) {
    return Failed(outputSize);
  }
  return Answered(StorageDeviceDescriptor(ReadStorageFacts(disk), outputSize));
}

}  // namespace

std::optional<Handle> LinuxDeviceIo::CreateFileA(const std::string& name, std::uint32_t access, std::uint32_t /*share*/) {
  const std::vector<std::string> disks = PhysicalDiskNames();
  OpenDevice device;
  if (const auto number = NumberedName(name, "\\\\.\\PhysicalDrive", "")) {
    if (*number >= disks.size()) return std::nullopt;
    device.targets.push_back({disks[*number], UniqueFd()});
  } else if (const auto port = NumberedName(name, "\\\\.\\Scsi", ":")) {
    if (*port != 0 || disks.empty()) return std::nullopt;
    device.scsiPort = true;
    for (std::size_t i = 0; i < disks.size() && i < 2; ++i) device.targets.push_back({disks[i], UniqueFd()});
  } else {
    return std::nullopt;
  }
  if (access != 0) {
    bool opened = false;
    for (Target& target : device.targets) {
      target.node = OpenNode(target.disk);
      opened = opened || target.node.Valid();
    }
    if (!opened) return std::nullopt;  // no rights, or no node
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  const Handle handle = m_next++;
  m_devices.emplace(handle, std::move(device));
  return handle;
}

DeviceIoResult LinuxDeviceIo::DeviceIoControl(Handle handle, std::uint32_t code, const std::vector<std::uint8_t>& input,
                                              std::uint32_t outputSize) {
  if (outputSize > kLargestOutput) return Failed(outputSize);
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto found = m_devices.find(handle);
  if (found == m_devices.end()) return Failed(outputSize);
  const OpenDevice& device = found->second;
  if (device.scsiPort) {
    if (code != IOCTL_SCSI_MINIPORT || input.size() < kMiniportHeaderSize + kCommandInputMinimum ||
        outputSize < kMiniportHeaderSize + kResultSize) {
      return Failed(outputSize);
    }
    if (Get32(input, 0) != kMiniportHeaderSize || std::memcmp(input.data() + 4, "SCSIDISK", 8) != 0 ||
        Get32(input, 16) != IOCTL_SCSI_MINIPORT_IDENTIFY || input[kMiniportHeaderSize + 10] != kIdentifyDeviceCommand) {
      return Failed(outputSize);
    }
    const std::uint8_t target = input[kMiniportHeaderSize + 12];
    if (target >= device.targets.size() || !device.targets[target].node.Valid()) return Failed(outputSize);
    const auto record = IdentifyDisk(device.targets[target].node.Get(), kIdentifyDeviceCommand);
    if (!record) return Failed(outputSize);
    std::vector<std::uint8_t> answer(input.begin(), input.begin() + kMiniportHeaderSize);
    for (std::size_t i = 20; i < 24; ++i) answer[i] = 0;  // return code
    const std::vector<std::uint8_t> result = SmartResultBlock(*record, static_cast<std::uint32_t>(kResultSize));
    answer.insert(answer.end(), result.begin(), result.end());
    answer.resize(outputSize, 0);
    return Answered(std::move(answer));
  }
  const Target& drive = device.targets.front();
  switch (code) {
    case SMART_GET_VERSION: return SmartVersion(drive.node, outputSize);
    case SMART_RCV_DRIVE_DATA: return SmartReceive(drive.node, input, outputSize);
    case IOCTL_STORAGE_QUERY_PROPERTY: return StorageQuery(drive.disk, input, outputSize);
    default: return Failed(outputSize);
  }
}

void LinuxDeviceIo::CloseHandle(Handle handle) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_devices.erase(handle);
}

DeviceIo& DeviceIoArea() {
  static LinuxDeviceIo deviceIo;
  return deviceIo;
}

}  // namespace vornel::platform::linux_backend
