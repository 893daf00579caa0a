// The machine code: the MD5 digest of the first identifying fact that answers, computed once
// per collector, handed out up to its first zero byte.
#include "identity/machine_code.h"

#include "collector/hardware_collector.h"
#include "identity/md5.h"
#include "probes/text_format.h"

namespace vornel {

std::string FallbackMachineIngredient(std::uint32_t lastFixedVolumeSerial, const std::string& cpuSerial) {
  return FormatText("%d-%s", static_cast<int>(static_cast<std::int32_t>(lastFixedVolumeSerial)), cpuSerial.c_str());
}

std::string MachineCodeText(const std::uint8_t* digest, int length) {
  int kept = 0;
  while (kept < length && digest[kept] != 0) ++kept;
  return std::string(reinterpret_cast<const char*>(digest), static_cast<std::size_t>(kept));
}

const std::uint8_t* CHardwareCollector::ComputeMachineDigest(int* length) {
  if (m_machineDigestLength == 0) {
    m_machineDigestLength = 16;
    // The sources in their order, each writing into the same text; the MAC selection
    // continues whatever the failed disk source left there.
    std::string ingredient;
    if (ReadBiosSerial(ingredient) == 0 && ReadDriveSerial(ingredient) == 0 && SelectIdentifyingMac(ingredient) == 0) {
      // None answered: the last fixed drive's serial and the CPU serial, in place of
      // whatever the failed sources left.
      const std::uint32_t volumeSerial = ReadLastFixedVolumeSerial();
      std::string cpuSerial;
      ReadCpuSerial(cpuSerial);
      ingredient = FallbackMachineIngredient(volumeSerial, cpuSerial);
    }
    Md5Digest(ingredient.data(), static_cast<std::uint32_t>(ingredient.size()), m_machineDigest);
  }
  if (length != nullptr) *length = m_machineDigestLength;
  return m_machineDigest;
}

void CHardwareCollector::ReadMachineCode(std::string& text) {
  int length = 0;
  const std::uint8_t* digest = ComputeMachineDigest(&length);
  text = MachineCodeText(digest, length);
}

}  // namespace vornel
