// Registry reads under HKEY_LOCAL_MACHINE. Values come back as the bytes Windows would put
// into a buffer of the size asked for.
#pragma once

#include "platform/types.h"

namespace vornel::platform {

constexpr Handle kLocalMachineKey = 0x80000002u;
constexpr std::uint32_t kKeyRead = 0x20019;

constexpr std::uint32_t kRegNone = 0;
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;

struct RegistryValue {
  std::uint32_t status = kErrorFileNotFound;  // 0, kErrorMoreData, or another error
  std::uint32_t type = kRegNone;
  std::uint32_t dataSize = 0;   // bytes the value holds (needed size when status is kErrorMoreData)
  std::vector<std::uint8_t> data;  // at most the buffer size asked for; empty unless status is 0
};

class Registry {
 public:
  virtual ~Registry() = default;
  // `parent` is kLocalMachineKey or a key this interface opened; `path` is as passed.
  virtual std::optional<Handle> RegOpenKeyExA(Handle parent, const std::string& path, std::uint32_t access) = 0;
  virtual RegistryValue RegQueryValueExA(Handle key, const std::string& valueName, std::uint32_t bufferSize) = 0;
  virtual void RegCloseKey(Handle key) = 0;
};

}  // namespace vornel::platform
