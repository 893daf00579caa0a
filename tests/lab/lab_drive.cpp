// The lab's drive probe: the library's own drive identification methods (SMART identify,
// the SCSI miniport identify, the storage descriptor, the simple SMART request) run over the
// Linux backend on the machine's real first disk, each printing what it left in the drive
// texts. The exports reach these methods only when the snapshot has no disk serial, which on
// a machine with udev or sysfs serials is never; this program runs them regardless.
//
//   lab_drive      one "@lab drive {...}" line per method, texts in hexadecimal
#include <cstdio>
#include <cstring>
#include <string>

#include "collector/hardware_collector.h"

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
  return 0;
}
