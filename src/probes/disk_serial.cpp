// The disk serial number: the drive serial acquisition (snapshot, then the drive methods in
// the platform family's order) and the selection behind the disk-serial export (companion,
// snapshot, drives).
#include "probes/disk_serial.h"

#include "collector/hardware_collector.h"
#include "collector/source_note.h"
#include "net/identity_plugin.h"
#include "text/normalize.h"
#include "wmi/wmi_getters.h"

namespace vornel {
namespace {

// Stays in the caller's text when ReadDriveSerial finds no drive that answers.
constexpr const char* kNoDriveSerial = "00000000";

}  // namespace

// One byte becomes two, so "A=B" grows from three bytes to four.
std::string ReplaceEqualsSigns(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '=') {
      out += "\xA3\xBD";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string CleanDriveSerial(const std::string& text) { return ReplaceEqualsSigns(TrimWhiteSpace(text)); }

// Returns 1 for an answer and 0 for none, the reverse of WmiGetDiskSerial, where 0 is success.
int CHardwareCollector::ReadDriveSerial(std::string& text) {
  try {
    if (WmiGetDiskSerial(text) == 0) return 1;
    ResetDriveTexts();
    text = kNoDriveSerial;
    // Short-circuiting sets the order: a method runs only when those before it gave nothing. SCSI
    // is tried after SMART on NT, and the ports only elsewhere.
    const bool answered = m_isNtPlatform != 0 ? (NoteSource("SMART identify", IdentifyDriveSmart() != 0) ||
                                                 NoteSource("SCSI miniport identify", IdentifyDriveScsi() != 0))
                                              : NoteSource("IDE ports identify", IdentifyDrivePorts() != 0);
    if (answered || NoteSource("storage descriptor", QueryDriveSerialProperty()) ||
        NoteSource("simple SMART identify", IdentifyDriveSmartSimple())) {
      // The serial is taken from this member, whichever method answered.
      text = m_driveSerial;
      return 1;
    }
    return 0;
  } catch (...) {
    return 0;
  }
}

// Both returns give 1, so the result does not tell a real serial from the zero placeholder.
int CHardwareCollector::ReadHddInfo(std::string& text) {
  std::string answer;
  if (QueryIdentityPlugin(answer, kPluginFieldDiskSerial) == 1) {
    text = answer;
    return 1;
  }
  std::string working;
  // Only a text from ReadDriveSerial is cleaned; a snapshot value skips that step, but both are
  // normalised below.
  if (WmiGetDiskSerial(working) != 0 && ReadDriveSerial(working) != 0) working = CleanDriveSerial(working);
  NormalizeSerialText(working);
  text = working;
  return 1;
}

}  // namespace vornel
