// A machine as the library saw it, gathered from a recording: the fields of the machine file
// that vornel-sim reads, each present only when the library asked for it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace vornel::inspect {

using Bytes = std::vector<std::uint8_t>;

template <typename T>
struct Seen {  // a field the library asked for, and its answer (nullopt: the call failed)
  bool asked = false;
  std::optional<T> value;
  void Set(std::optional<T> v) {
    if (!asked || (!value && v)) value = std::move(v);
    asked = true;
  }
};

struct CapturedVolume {
  std::string root;
  std::optional<std::uint32_t> type;
  std::optional<platform::VolumeInformation> info;  // the answer of a successful call
  bool labelKnown = false;
  bool fileSystemKnown = false;
  bool infoFailed = false;  // every call failed
  // The label and file-system-name sizes of each call that failed.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> failedRequests;
  std::optional<std::uint64_t> totalBytes;
  bool freeSpaceFailed = false;
};

struct CapturedRegistryValue {
  std::uint32_t type = platform::kRegNone;
  Bytes data;            // as stored; zeros where only the size is known
  bool dataKnown = false;
};

struct CapturedRegistryKey {
  std::string path;  // relative to HKEY_LOCAL_MACHINE
  std::vector<std::pair<std::string, CapturedRegistryValue>> values;
};

struct CapturedWmiObject {
  std::vector<std::pair<std::string, platform::WmiPropertyResult>> properties;
  std::vector<bool> cimTypeAsked;  // per property
};

struct CapturedWmiQuery {
  std::optional<platform::HResult> refuse;
  bool noEnumerator = false;
  std::vector<CapturedWmiObject> objects;
  std::vector<platform::HResult> next;  // every Next result in order
  bool unusualNext = false;             // a result other than "object" and "no more"
};

struct CapturedWmi {
  bool asked = false;
  std::string connect = "ok";
  std::uint32_t connectFailuresFirst = 0;
  std::vector<std::pair<std::string, CapturedWmiQuery>> queries;
};

struct CapturedIdentify {
  bool ok = true;
  std::array<std::uint16_t, 256> words{};
};

struct CapturedDevice {
  std::string name;
  bool openedReadWrite = false, openedNoAccess = false, refusedReadWrite = false, refusedNoAccess = false;
  std::optional<std::pair<bool, std::uint8_t>> smartVersion;  // ok, device map
  std::optional<CapturedIdentify> identify, packetIdentify;
  std::optional<std::pair<bool, Bytes>> storageQuery;  // ok, descriptor bytes
  std::map<std::uint8_t, CapturedIdentify> targets;
};

struct CapturedAdapterTable {
  bool asked = false;
  std::vector<platform::AdapterInfoEntry> infoAdapters;                  // GetAdaptersInfo
  std::vector<std::pair<std::uint32_t, Bytes>> addressAdapters;          // GetAdaptersAddresses
  std::optional<std::uint32_t> result, secondResult;
};

struct CapturedMachine {
  Seen<std::uint32_t> platform;
  Seen<std::string> systemDirectory;
  bool drivesListed = false;
  std::vector<CapturedVolume> volumes;
  Seen<std::string> computerName;
  std::optional<std::uint32_t> processors, pageSize, processId;
  std::optional<bool> nativeSystemInfo;
  bool leadBytesSeen = false;
  std::map<std::uint32_t, std::array<std::uint32_t, 4>> cpuid;
  std::vector<platform::Guid> guids;
  std::optional<platform::HResult> guidFails;
  std::optional<std::string> apartment;  // "none", "sta", "mta"
  std::vector<CapturedRegistryKey> registry;
  CapturedWmi wmi;
  CapturedAdapterTable adaptersInfo, adaptersAddresses;
  std::optional<bool> adaptersAddressesAvailable;
  bool tcpAsked = false;
  std::optional<bool> extendedTcpAvailable;
  std::optional<std::vector<platform::TcpRow>> tcpRows, ownerRows;
  std::optional<std::uint32_t> tcpFailure;  // a TCP table call that failed outright
  bool socketsAsked = false;
  std::optional<bool> socketStartup;
  Seen<std::string> hostname;
  Seen<std::vector<std::uint32_t>> hostAddresses;  // network byte order, as the call gives them
  std::vector<CapturedDevice> devices;
  bool physicalMemoryAsked = false;
  std::optional<platform::NtStatus> sectionFailure;
  std::vector<std::pair<std::uint64_t, Bytes>> views;  // physical address, bytes
  bool pluginLooked = false, pluginPresent = false, pluginEntry = false;
  std::optional<std::string> pluginAnswer;
  bool pluginInHostDirectory = false;
  Seen<std::string> libraryDirectory, hostDirectory;
  Seen<Bytes> hostConfig;
};

}  // namespace vornel::inspect
