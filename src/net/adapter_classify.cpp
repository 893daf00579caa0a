// The physical-adapter test: the bus kind and media kind of one adapter, read from the
// Connection key Windows keeps for it under the network adapter device class.
#include <algorithm>
#include <cstring>
#include <optional>

#include "net/network_identity.h"
#include "platform/scoped.h"

namespace vornel {
namespace {

constexpr char kNetworkClassKey[] = "System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
constexpr std::uint32_t kValueBufferSize = 260;

// A value read into a zero-filled buffer of 260 bytes with one more zero behind it; nullopt
// when the read fails (a value larger than the buffer included).
std::optional<std::vector<std::uint8_t>> ReadConnectionValue(const ScopedRegistryKey& key, const char* name) {
  const platform::RegistryValue value = platform::Current().registry.RegQueryValueExA(key.Get(), name, kValueBufferSize);
  if (value.status != platform::kErrorSuccess) return std::nullopt;
  std::vector<std::uint8_t> buffer(kValueBufferSize + 1, 0);
  std::memcpy(buffer.data(), value.data.data(), std::min<std::size_t>(value.data.size(), kValueBufferSize));
  return buffer;
}

}  // namespace

std::int32_t ClassifyAdapter(const std::string& adapterName, std::int32_t& mediaKind) {
  auto& registry = platform::Current().registry;
  const ScopedRegistryKey classKey(registry.RegOpenKeyExA(platform::kLocalMachineKey, kNetworkClassKey, platform::kKeyRead));
  if (!classKey) return kBusRoot;
  const ScopedRegistryKey connection(registry.RegOpenKeyExA(classKey.Get(), adapterName + "\\Connection", platform::kKeyRead));
  if (!connection) return kBusRoot;
  const auto instanceId = ReadConnectionValue(connection, "PnpInstanceID");
  if (!instanceId) return kBusRoot;
  const std::int32_t busKind = BusKindFromInstanceId(reinterpret_cast<const char*>(instanceId->data()));
  if (const auto subType = ReadConnectionValue(connection, "MediaSubType")) ApplyMediaSubType(*subType, mediaKind);
  return busKind;
}

}  // namespace vornel
