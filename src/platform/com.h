// COM: apartment entry and GUID creation.
#pragma once

#include "platform/types.h"

namespace vornel::platform {

constexpr std::uint32_t kCoinitApartmentThreaded = 2;

struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::array<std::uint8_t, 8> data4{};
};

// Starts out as a failure with an all-zero GUID, so `hr` must be checked before `guid` is used.
struct GuidResult {
  HResult hr = kEFail;
  Guid guid;
};

class Com {
 public:
  virtual ~Com() = default;
  virtual HResult CoInitialize() = 0;
  virtual HResult CoInitializeEx(std::uint32_t coinit) = 0;
  // COM expects one call for each successful CoInitialize or CoInitializeEx, S_FALSE included, on
  // the same thread.
  virtual void CoUninitialize() = 0;
  virtual GuidResult CoCreateGuid() = 0;
};

}  // namespace vornel::platform
