// CHardwareCollector: the per-call working object. Every export builds one on its stack,
// asks it for a text and destroys it before returning; the probe operations of every
// subsystem are its members so that they share its few fields.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/call_scope.h"

namespace vornel {

// Whether GetVersionExA reports the NT platform (2). A failed version query counts as NT,
// the family every supported system belongs to.
bool IsNtPlatform();

class CHardwareCollector {
 public:
  CHardwareCollector();
  virtual ~CHardwareCollector();
  CHardwareCollector(const CHardwareCollector&) = delete;
  CHardwareCollector& operator=(const CHardwareCollector&) = delete;

  void ResetDriveTexts();

  // Composite identity strings.
  int BuildHardwareSummary(std::string& text);
  // The three texts of DLL_VN_GetHardware, placeholders applied, each fitted by
  // FitHardwareText.
  void BuildHardwareTriple(std::string& summary, std::string& hdd, std::string& mac);
  const std::uint8_t* ComputeMachineDigest(int* length);
  void ReadMachineCode(std::string& text);

  // System identity.
  void ReadCpuSerial(std::string& text);
  int ReadCpuBrand(std::string& text);
  int ReadBiosDate(std::string& text);
  int ReadComputerName(std::string& text);
  int CreateGuidText(std::string& text);

  // Volumes and partitions.
  std::string DescribePartition(char letter);
  int ReadSystemVolumeInfo(std::string& serialText, std::string& labelText);

  // Disk serial, BIOS serial.
  int ReadDriveSerial(std::string& text);
  int ReadHddInfo(std::string& text);
  int ReadBiosSerial(std::string& text);

  // Drive identification: each method leaves the first drive's texts in the drive fields.
  int IdentifyDriveSmart();
  int IdentifyDriveScsi();
  int IdentifyDrivePorts();
  bool QueryDriveSerialProperty();
  bool IdentifyDriveSmartSimple();
  void StoreIdentifyTexts(int drive, const std::array<std::uint32_t, 256>& record);

  // Physical memory: `length` bytes from `address` into `buffer`; 1 when copied, else 0.
  int ReadPhysicalMemory(std::uint32_t address, std::uint32_t length, std::uint8_t* buffer);
  int ReadPhysicalMemoryNt(std::uint32_t address, std::uint32_t length, std::uint8_t* buffer);
  int ReadPhysicalMemory9x(std::uint32_t address, std::uint32_t length, std::uint8_t* buffer);

  // Network identity.
  int GetMacInfo(std::string& text, std::uint32_t flags);
  // 1 when the snapshot, an operational adapter or a PCI adapter gave the text.
  int SelectIdentifyingMac(std::string& text);
  int GetLocalIp(std::string& text);

  // Per-call state, read by the tests of the collector itself.
  const char* DriveModel() const { return m_driveModel; }
  const char* DriveSerial() const { return m_driveSerial; }
  const char* DriveRevision() const { return m_driveRevision; }
  bool NtPlatform() const { return m_isNtPlatform != 0; }
  std::uint8_t MachineDigestLength() const { return m_machineDigestLength; }
  const std::uint8_t* MachineDigest() const { return m_machineDigest; }
  const std::string& SummaryFormat() const { return m_summaryFormat; }

 private:
  int ReadRegistryBiosDate(std::string& text);

  platform::CallScope m_callScope;  // first: the call is open before any probe runs
  char m_driveModel[256];
  char m_driveSerial[256];
  char m_driveRevision[256];
  std::int32_t m_isNtPlatform;
  std::uint8_t m_machineDigest[48];
  std::uint8_t m_machineDigestLength;
  std::string m_summaryFormat;
};

// A text of the hardware triple cut to the most DLL_VN_GetHardware writes to one buffer
// (VORNEL_HARDWARE_TEXT_MAX bytes): a MAC list after its last whole entry that fits, any other
// text at the maximum.
enum class HardwareTextKind { MacList, Other };
std::string FitHardwareText(const std::string& text, HardwareTextKind kind);

// Free probes that need no collector state.
char GetSystemDriveLetter();
std::uint32_t ReadLastFixedVolumeSerial();

}  // namespace vornel
