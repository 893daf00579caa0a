// The registry view: key paths compare without regard to ASCII case, as in Windows, and
// values come back under Windows' buffer rules (ERROR_MORE_DATA with the needed size when
// the buffer is too small; a REG_SZ counts its terminator).
#include "platform/linux/registry.h"
#include "platform/linux/backend.h"

#include "platform/linux/ascii_case.h"
#include "platform/linux/file_tree.h"
#include "platform/linux/net_connection.h"

namespace vornel::platform::linux_backend {
namespace {

constexpr std::uint32_t kErrorInvalidHandle = 6;
constexpr char kDmiBiosDatePath[] = "/sys/class/dmi/id/bios_date";

// Access bits that would change the registry; this view only reads.
constexpr std::uint32_t kWriteAccess = 0x00010000u /* DELETE */ | 0x00040000u /* WRITE_DAC */ |
                                       0x00080000u /* WRITE_OWNER */ | 0x0002u /* KEY_SET_VALUE */ |
                                       0x0004u /* KEY_CREATE_SUB_KEY */ | 0x0020u /* KEY_CREATE_LINK */;

// The fixed keys of the view, canonical spelling.
const char* const kKeys[] = {
    "HARDWARE",
    "HARDWARE\\DESCRIPTION",
    "HARDWARE\\DESCRIPTION\\System",
    "SYSTEM",
    "SYSTEM\\CurrentControlSet",
    "SYSTEM\\CurrentControlSet\\Control",
    "SYSTEM\\CurrentControlSet\\Control\\Network",
    "SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}",
};
constexpr char kSystemKey[] = "HARDWARE\\DESCRIPTION\\System";
constexpr char kNetworkClassKey[] = "SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
constexpr char kConnectionLeaf[] = "\\Connection";

// The interface a network-class path "{class}\NAME" or "{class}\NAME\Connection" names,
// with whether it is the Connection key; nullopt for any other path.
std::optional<std::pair<std::string, bool>> InterfaceKey(const std::string& path) {
  const std::string classKey = kNetworkClassKey;
  if (path.size() <= classKey.size() + 1 || path[classKey.size()] != '\\' ||
      !SameNameIgnoringCase(path.substr(0, classKey.size()), classKey)) {
    return std::nullopt;
  }
  std::string rest = path.substr(classKey.size() + 1);
  const std::string leaf = kConnectionLeaf;
  bool connection = false;
  if (rest.size() > leaf.size() && SameNameIgnoringCase(rest.substr(rest.size() - leaf.size()), leaf)) {
    rest.resize(rest.size() - leaf.size());
    connection = true;
  }
  if (!IsPlausibleInterfaceName(rest)) return std::nullopt;
  return std::make_pair(rest, connection);
}

bool IsDigits(const std::string& text, std::size_t from, std::size_t count) {
  for (std::size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

RegistryValue StringValue(const std::string& text, std::uint32_t bufferSize) {
  RegistryValue value;
  value.type = kRegSz;
  value.dataSize = static_cast<std::uint32_t>(text.size() + 1);
  if (bufferSize < value.dataSize) {
    value.status = kErrorMoreData;
    return value;
  }
  value.status = kErrorSuccess;
  value.data.assign(text.begin(), text.end());
  value.data.push_back(0);
  return value;
}

RegistryValue DwordValue(std::uint32_t number, std::uint32_t bufferSize) {
  RegistryValue value;
  value.type = kRegDword;
  value.dataSize = 4;
  if (bufferSize < value.dataSize) {
    value.status = kErrorMoreData;
    return value;
  }
  value.status = kErrorSuccess;
  for (int i = 0; i < 4; ++i) value.data.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
  return value;
}

// An interface's Connection key: PnpInstanceID always, MediaSubType for interfaces with a device.
RegistryValue ConnectionValue(const policy::AdapterConnection& facts, const std::string& valueName, std::uint32_t bufferSize) {
  if (SameNameIgnoringCase(valueName, "PnpInstanceID")) return StringValue(facts.pnpInstanceId, bufferSize);
  if (SameNameIgnoringCase(valueName, "MediaSubType") && facts.mediaSubType) {
    return DwordValue(*facts.mediaSubType, bufferSize);
  }
  return RegistryValue{};
}

// HARDWARE\DESCRIPTION\System: SystemBiosDate, when the firmware's date can be read.
RegistryValue SystemKeyValue(const std::string& valueName, std::uint32_t bufferSize) {
  if (SameNameIgnoringCase(valueName, "SystemBiosDate")) {
    const auto raw = ReadTreeAttribute(kDmiBiosDatePath);
    if (const auto date = raw ? RegistryBiosDate(*raw) : std::nullopt) return StringValue(*date, bufferSize);
  }
  return RegistryValue{};  // ERROR_FILE_NOT_FOUND
}

}  // namespace

std::optional<std::string> RegistryBiosDate(const std::string& dmiBiosDate) {
  std::string date = dmiBiosDate;
  while (!date.empty() && (date.back() == ' ' || date.back() == '\n' || date.back() == '\r' || date.back() == '\t')) {
    date.pop_back();
  }
  if (date.size() != 10 && date.size() != 8) return std::nullopt;
  if (!IsDigits(date, 0, 2) || date[2] != '/' || !IsDigits(date, 3, 2) || date[5] != '/' ||
      !IsDigits(date, 6, date.size() - 6)) {
    return std::nullopt;
  }
  if (date.size() == 10) date.erase(6, 2);  // MM/DD/YYYY -> MM/DD/YY
  return date;
}

// The canonical spelling of a key the view has, from a path in any letter case; the interface
// name of a network-class key keeps its own spelling, and `link` is set to that interface of
// this namespace.
std::optional<std::string> LinuxRegistry::CanonicalKey(const std::string& path, std::optional<NetLink>& link) const {
  for (const char* key : kKeys) {
    if (SameNameIgnoringCase(path, key)) return std::string(key);
  }
  const auto interfaceKey = InterfaceKey(path);
  if (!interfaceKey || !(link = m_findLink(interfaceKey->first))) return std::nullopt;
  return std::string(kNetworkClassKey) + "\\" + interfaceKey->first + (interfaceKey->second ? kConnectionLeaf : "");
}

std::optional<std::string> LinuxRegistry::KeyPath(Handle key) {
  if (key == kLocalMachineKey) return std::string();
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto open = m_openKeys.find(key);
  if (open == m_openKeys.end()) return std::nullopt;
  return open->second;
}

std::optional<Handle> LinuxRegistry::RegOpenKeyExA(Handle parent, const std::string& path, std::uint32_t access) {
  if ((access & kWriteAccess) != 0) return std::nullopt;
  const auto parentPath = KeyPath(parent);
  if (!parentPath) return std::nullopt;
  const std::string full = parentPath->empty() ? path : path.empty() ? *parentPath : *parentPath + "\\" + path;
  std::optional<NetLink> link;
  const auto canonical = full.empty() ? std::optional<std::string>(std::string()) : CanonicalKey(full, link);
  if (!canonical) return std::nullopt;
  // A Connection key's values are read once, when it opens.
  std::optional<policy::AdapterConnection> facts;
  if (const auto interfaceKey = InterfaceKey(*canonical); link && interfaceKey && interfaceKey->second) {
    facts = ReadAdapterConnection(*link);
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  while (m_nextHandle == kNoHandle || m_nextHandle == kLocalMachineKey || m_openKeys.count(m_nextHandle) != 0) {
    ++m_nextHandle;
  }
  const Handle handle = m_nextHandle++;
  m_openKeys.emplace(handle, *canonical);
  if (facts) m_connections.emplace(handle, std::move(*facts));
  return handle;
}

RegistryValue LinuxRegistry::RegQueryValueExA(Handle key, const std::string& valueName, std::uint32_t bufferSize) {
  const auto path = KeyPath(key);
  if (!path) {
    RegistryValue invalid;
    invalid.status = kErrorInvalidHandle;
    return invalid;
  }
  if (*path == kSystemKey) return SystemKeyValue(valueName, bufferSize);
  std::optional<policy::AdapterConnection> facts;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto connection = m_connections.find(key);
    if (connection != m_connections.end()) facts = connection->second;
  }
  return facts ? ConnectionValue(*facts, valueName, bufferSize) : RegistryValue{};
}

void LinuxRegistry::RegCloseKey(Handle key) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_openKeys.erase(key);
  m_connections.erase(key);
}

Registry& RegistryArea() {
  static LinuxRegistry registry;
  return registry;
}

}  // namespace vornel::platform::linux_backend
