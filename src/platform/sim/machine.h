// The simulated machine as plain values: what a machine file describes, with every default
// of the machine-file contract already filled in. Texts are byte strings.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/com.h"
#include "platform/wmi.h"

namespace vornel::sim {

using Bytes = std::vector<std::uint8_t>;

struct VolumeModel {
  std::string root;  // "C:\\"
  std::uint32_t type = 3;
  std::string label;
  std::uint32_t serial = 0;
  std::string fileSystem = "NTFS";
  std::uint64_t totalBytes = 0;
  bool volumeInfoFails = false;
  bool freeSpaceFails = false;
};

struct RegistryValueModel {
  std::uint32_t type = 1;  // REG_SZ 1, REG_BINARY 3, REG_DWORD 4
  Bytes data;              // as stored: a REG_SZ holds its terminating zero
};

struct RegistryKeyModel {
  std::string path;  // as written in the file, relative to HKEY_LOCAL_MACHINE
  std::vector<std::pair<std::string, RegistryValueModel>> values;
};

struct WmiPropertyModel {
  platform::WmiValue value;
  platform::HResult hr = 0;
  std::int32_t cimType = 0;
};

struct WmiObjectModel {
  std::vector<std::pair<std::string, WmiPropertyModel>> properties;
};

struct WmiQueryModel {
  std::optional<platform::HResult> refuse;
  bool noEnumerator = false;
  std::vector<WmiObjectModel> objects;
  std::vector<platform::HResult> next;
};

enum class WmiConnectStage { Ok, CoInitializeEx, CoCreateInstance, ConnectServer, CoSetProxyBlanket, NoServices };

struct WmiModel {
  WmiConnectStage connect = WmiConnectStage::ConnectServer;  // no "wmi": no connection
  std::uint32_t connectFailuresFirst = 0;
  std::map<std::string, WmiQueryModel> queries;  // exact query text
};

struct AdapterInfoModel {
  std::string name;
  Bytes address;  // at most 8 bytes
  std::uint32_t ip = 0;  // first IPv4 address, an ordinary number; 0: none
};

struct AdapterAddressesModel {
  std::uint32_t operStatus = 1;
  Bytes address;
};

struct AdaptersInfoModel {
  std::vector<AdapterInfoModel> adapters;
  std::optional<std::uint32_t> result;
  std::optional<std::uint32_t> secondResult;
};

struct AdaptersAddressesModel {
  bool available = true;
  std::vector<AdapterAddressesModel> adapters;
  std::optional<std::uint32_t> result;
  std::optional<std::uint32_t> secondResult;
};

// Addresses and ports as ordinary numbers (192.168.1.20 is 0xC0A80114).
struct TcpRowModel {
  std::uint32_t localAddress = 0;
  std::uint16_t localPort = 0;
  std::uint32_t remoteAddress = 0;
  std::uint16_t remotePort = 0;
  std::uint32_t state = 0;
  std::uint32_t pid = 0;
};

struct TcpModel {
  bool extendedAvailable = true;
  std::vector<TcpRowModel> ownerRows;
  std::vector<TcpRowModel> rows;
};

struct SocketsModel {
  bool startup = true;
  std::optional<std::string> hostname = std::string("host01");
  std::optional<std::vector<std::uint32_t>> addresses = std::vector<std::uint32_t>{};  // ordinary numbers
};

// The 256 words of an IDENTIFY DEVICE answer, and whether the request succeeds.
struct IdentifyModel {
  bool ok = true;
  std::array<std::uint16_t, 256> words{};
};

struct SmartVersionModel {
  bool ok = true;
  std::uint8_t deviceMap = 0x01;
};

struct StorageQueryModel {
  bool ok = true;
  std::optional<Bytes> bytes;           // the whole descriptor
  std::optional<std::string> serial;    // the serial string, raw
  std::optional<std::uint32_t> serialOffset;
};

struct ScsiTargetModel {
  bool ok = true;
  std::optional<IdentifyModel> identify;
};

struct DeviceModel {
  std::string name;           // "\\\\.\\PhysicalDrive0"
  bool openReadWrite = true;  // no openAccess: any access opens
  bool openNoAccess = true;
  bool anyAccess = true;
  std::optional<SmartVersionModel> smartVersion;
  std::optional<IdentifyModel> identify;
  std::optional<IdentifyModel> packetIdentify;  // absent: the identify answer
  std::optional<StorageQueryModel> storageQuery;
  std::map<std::uint8_t, ScsiTargetModel> targets;
};

struct IdePortsModel {
  bool present = false;
  bool errorAfterCommand = false;
  std::optional<IdentifyModel> identify;
};

struct DescriptorTablesModel {
  bool gdtFree = true;
  bool ldtFree = true;
};

constexpr std::uint32_t kFirmwareAreaStart = 0xF0000;
constexpr std::uint32_t kFirmwareAreaSize = 0x10000;

struct PhysicalMemoryModel {
  bool readable = false;
  std::int32_t openStatus = static_cast<std::int32_t>(0xC0000022u);  // when not readable
  std::vector<std::uint8_t> area = std::vector<std::uint8_t>(kFirmwareAreaSize, 0);  // 0xF0000..0xFFFFF
};

struct PluginModel {
  bool present = false;
  bool entry = true;
  Bytes answer;                      // written into the companion's buffer, at most 4000 bytes
  bool answerTerminated = true;      // a text answer gets a zero byte after it when there is room
  std::optional<std::string> directory;  // absent: the library's own directory
};

struct Machine {
  std::optional<std::uint32_t> platform = 2u;
  std::optional<std::string> systemDirectory = std::string("C:\\WINDOWS\\system32");
  std::vector<VolumeModel> volumes;
  std::optional<std::string> computerName = std::string("HOST01");
  std::uint32_t processors = 1;
  bool nativeSystemInfo = true;
  std::uint32_t pageSize = 4096;
  std::uint32_t processId = 4242;
  std::uint32_t codePage = 1252;
  std::map<std::uint32_t, std::array<std::uint32_t, 4>> cpuid;  // leaf -> eax, ebx, ecx, edx

  std::optional<platform::HResult> guidFails;  // the CoCreateGuid result when it fails
  std::vector<platform::Guid> guidValues;

  // The host thread's COM state before the library runs: "none", "sta" or "mta".
  enum class Apartment { None, Sta, Mta };
  Apartment apartment = Apartment::None;

  std::vector<RegistryKeyModel> registry;
  WmiModel wmi;
  AdaptersInfoModel adaptersInfo;
  AdaptersAddressesModel adaptersAddresses;
  TcpModel tcp;
  SocketsModel sockets;
  std::vector<DeviceModel> devices;
  IdePortsModel idePorts;
  DescriptorTablesModel descriptorTables;
  PhysicalMemoryModel physicalMemory;
  PluginModel plugin;
  std::optional<Bytes> hostConfig;

  // Where the library and the host executable live, each ending with a backslash.
  std::optional<std::string> libraryDirectory = std::string("C:\\HOST\\");
  std::optional<std::string> hostDirectory = std::string("C:\\HOST\\");
};

}  // namespace vornel::sim
