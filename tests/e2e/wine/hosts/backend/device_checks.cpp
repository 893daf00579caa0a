// Device I/O control and the physical-memory section: the backend passes the core's requests
// through and reports what Wine answers: \\.\PhysicalDrive0 opens, SMART_GET_VERSION fails,
// the storage query succeeds with no serial, \\.\Scsi0: does not open, and the section is not
// found. The 9x operations are never reached on NT: they change nothing and read nothing.
#include "../common/check.h"
#include "backend_checks.h"
#include "platform/platform.h"
#include "platform/scoped.h"
#include "probes/descriptor_string.h"
#include "probes/drive_requests.h"

namespace backend_host {

void CheckDevices() {
  using namespace vornel;
  platform::Platform& p = platform::Current();
  constexpr std::uint32_t kReadWrite = platform::kGenericRead | platform::kGenericWrite;

  {
    const ScopedDeviceHandle drive(p.deviceIo.CreateFileA("\\\\.\\PhysicalDrive0", 0, 3));
    wine_check::Expect(static_cast<bool>(drive), "\\\\.\\PhysicalDrive0 opens with access 0");
    if (drive) {
      const auto answer = p.deviceIo.DeviceIoControl(drive.Get(), IOCTL_STORAGE_QUERY_PROPERTY, StoragePropertyQuery(),
                                                     kDescriptorBufferSize);
      wine_check::Expect(answer.ok, "the storage query succeeds");
      wine_check::ExpectEqual(static_cast<std::int64_t>(answer.output.size()), kDescriptorBufferSize,
                              "the descriptor buffer has the size asked for");
      wine_check::ExpectEqual(DecodeDescriptorString(answer.output, DescriptorSerialOffset(answer.output), true), "",
                              "Wine's descriptor has no serial");
    }
  }
  {
    const ScopedDeviceHandle drive(p.deviceIo.CreateFileA("\\\\.\\PhysicalDrive0", kReadWrite, 3));
    if (drive) {
      const auto version = p.deviceIo.DeviceIoControl(drive.Get(), SMART_GET_VERSION, {}, kVersionBlockSize);
      wine_check::Expect(!version.ok, "SMART_GET_VERSION fails");
      wine_check::ExpectEqual(VersionDeviceMap(version.output), 0, "the failed version block's device map is 0");
    }
  }
  wine_check::Expect(!p.deviceIo.CreateFileA("\\\\.\\Scsi0:", kReadWrite, 3), "\\\\.\\Scsi0: does not open");
  wine_check::Expect(!p.deviceIo.CreateFileA(std::string("\\\\.\\PhysicalDrive0\0x", 20), 0, 3),
                     "a name with a zero byte inside is refused");

  const platform::SectionResult section = p.firmware.ZwOpenSection("\\Device\\PhysicalMemory", 4);
  wine_check::ExpectEqual(section.status, platform::kStatusObjectNameNotFound, "\\Device\\PhysicalMemory is not found");
  if (section.status >= 0) p.firmware.CloseSection(section.section);
  wine_check::Expect(p.firmware.ZwUnmapViewOfSection(0xF0000) < 0, "nothing mapped: the unmapping fails");

  wine_check::Expect(!p.firmware.FindFreeDescriptor(platform::DescriptorTable::Gdt), "no descriptor table on NT");
  wine_check::Expect(!p.firmware.FindFreeDescriptor(platform::DescriptorTable::Ldt), "no local table on NT");
  wine_check::Expect(!p.firmware.ReadLowMemory9x(0xF0000, 16), "no low-memory segment on NT");
  wine_check::ExpectEqual(p.ioPorts.PortIn(0x1F7, 1), 0, "no port input on NT");
}

}  // namespace backend_host
