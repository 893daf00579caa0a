// BuildHardwareSummary: gathers the six facts of the hardware summary in their order, each
// from its first source or its fallback, and has summary_pieces turn them into the line.
#include "collector/hardware_collector.h"
#include "identity/summary_pieces.h"
#include "text/normalize.h"
#include "wmi/wmi_getters.h"

namespace vornel {

int CHardwareCollector::BuildHardwareSummary(std::string& text) {
  SummaryPieces pieces;

  // BIOS: the snapshot's serial, else what the BIOS serial probe leaves (its result is not
  // looked at); always digested.
  std::string biosSerial;
  if (WmiGetBiosSerial(biosSerial) != 0) ReadBiosSerial(biosSerial);
  pieces.bios = BiosPiece(biosSerial);

  // HDD: the snapshot's serial, else the drives; the placeholder in clear when neither answered.
  std::string diskSerial;
  const bool diskAnswered = WmiGetDiskSerial(diskSerial) == 0 || ReadDriveSerial(diskSerial) != 0;
  pieces.hdd = DiskPiece(diskAnswered, diskSerial, SystemLeadByte);

  // MAC: the snapshot's connected adapter, else the MAC selection on an empty text.
  std::string mac, macList;
  if (WmiGetMacAddresses(mac, macList) != 0) {
    mac.clear();
    SelectIdentifyingMac(mac);
  }
  pieces.mac = PlainPiece(mac);

  // PI: the system drive's partition; nothing when no system directory is known.
  std::string partition;
  const char letter = GetSystemDriveLetter();
  if (letter != ' ') partition = DescribePartition(letter);
  pieces.partition = PlainPiece(partition);

  // VOL and VOLNAME: both from one volume query, both empty when it fails.
  std::string volumeSerial, volumeLabel;
  ReadSystemVolumeInfo(volumeSerial, volumeLabel);
  pieces.volumeSerial = PlainPiece(volumeSerial);
  pieces.volumeLabel = PlainPiece(volumeLabel);

  text = FormatSummary(m_summaryFormat, pieces);
  return static_cast<int>(text.size());
}

}  // namespace vornel
