// The lab's drive probe: the library's own drive identification methods (SMART identify,
// the SCSI miniport identify, the storage descriptor, the simple SMART request) run over the
// Linux backend on the machine's real first disk, each printing what it left in the drive
// texts. The exports reach these methods only when the snapshot has no disk serial, which on
// a machine with udev or sysfs serials is never; this program runs them regardless.
//
//   lab_drive      one "@lab drive {...}" line per method, texts in hexadecimal
//
// Then, for every disk whose node answers both, whether the legacy identity request
// (HDIO_GET_IDENTITY), put back in drive order as the backend does, is the record the SG_IO
// pass-through gives: "@lab hdio {"disk":"sda","same":true}". The backend takes that request
// only when the pass-through fails, which libata's disks never let happen.
#include <dirent.h>
#include <fcntl.h>
#include <linux/hdreg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "collector/hardware_collector.h"
#include "platform/linux/ata_identify.h"

namespace {

std::string Hex(const char* text) {
  std::string hex;
  char digits[3];
  for (const char* c = text; *c != '\0'; ++c) {
    std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(*c));
    hex += digits;
  }
  return hex;
}

void Report(const char* method, int result, const vornel::CHardwareCollector& collector) {
  std::printf("@lab drive {\"method\":\"%s\",\"result\":%d,\"serial\":\"%s\",\"model\":\"%s\",\"revision\":\"%s\"}\n",
              method, result, Hex(collector.DriveSerial()).c_str(), Hex(collector.DriveModel()).c_str(),
              Hex(collector.DriveRevision()).c_str());
}

void CompareLegacyIdentity() {
  namespace backend = vornel::platform::linux_backend;
  DIR* block = ::opendir("/sys/block");
  if (block == nullptr) return;
  while (const dirent* entry = ::readdir(block)) {
    const std::string disk = entry->d_name;
    if (disk[0] == '.' || disk.compare(0, 4, "loop") == 0 || disk.compare(0, 3, "ram") == 0) continue;
    const int fd = ::open(("/dev/" + disk).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    backend::AtaRecord legacy{};
    const bool answered = ::ioctl(fd, HDIO_GET_IDENTITY, legacy.data()) == 0;
    const auto passThrough = backend::IdentifyDisk(fd, backend::kIdentifyDeviceCommand);
    ::close(fd);
    if (answered && passThrough) {
      std::printf("@lab hdio {\"disk\":\"%s\",\"same\":%s}\n", disk.c_str(),
                  backend::DriveOrderStrings(legacy) == *passThrough ? "true" : "false");
    }
  }
  ::closedir(block);
}

}  // namespace

int main() {
  // A fresh collector for each method, as each export builds its own.
  {
    vornel::CHardwareCollector collector;
    Report("smart", collector.IdentifyDriveSmart(), collector);
  }
  {
    vornel::CHardwareCollector collector;
    Report("scsi", collector.IdentifyDriveScsi(), collector);
  }
  {
    vornel::CHardwareCollector collector;
    Report("storage", collector.QueryDriveSerialProperty() ? 1 : 0, collector);
  }
  {
    vornel::CHardwareCollector collector;
    Report("smart_simple", collector.IdentifyDriveSmartSimple() ? 1 : 0, collector);
  }
  CompareLegacyIdentity();
  return 0;
}
