// Construction of the per-call collector and the platform-family test.
#include "collector/hardware_collector.h"

#include <cstring>

#include "platform/platform.h"

namespace vornel {

bool IsNtPlatform() {
  const auto version = platform::Current().kernel.GetVersionExA();
  if (!version) return true;
  return version->platformId == 2;
}

CHardwareCollector::CHardwareCollector() {
  m_summaryFormat.clear();
  m_isNtPlatform = IsNtPlatform() ? 1 : 0;
  m_machineDigestLength = 0;
  std::memset(m_machineDigest, 0, sizeof m_machineDigest);
  m_summaryFormat = "BIOS:%s,HDD:%s,MAC:%s,PI:%s,VOL:%s,VOLNAME:%s";
  ResetDriveTexts();
}

CHardwareCollector::~CHardwareCollector() = default;

// The three arrays have no initialisers of their own, so the constructor relies on this call to
// make each an empty C string. Zeroing all 256 bytes, not just the first, also leaves no tail of
// an earlier, longer text behind a shorter one.
void CHardwareCollector::ResetDriveTexts() {
  std::memset(m_driveModel, 0, sizeof m_driveModel);
  std::memset(m_driveSerial, 0, sizeof m_driveSerial);
  std::memset(m_driveRevision, 0, sizeof m_driveRevision);
}

}  // namespace vornel
