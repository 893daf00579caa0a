// Plain values that travel across the platform layer. Handles are opaque numbers the
// backend hands out and takes back; zero is never a valid handle.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vornel::platform {

using Handle = std::uintptr_t;
constexpr Handle kNoHandle = 0;

// Windows result values the core compares against.
constexpr std::uint32_t kErrorSuccess = 0;
constexpr std::uint32_t kErrorFileNotFound = 2;
constexpr std::uint32_t kErrorNotSupported = 50;
constexpr std::uint32_t kErrorBufferOverflow = 111;
constexpr std::uint32_t kErrorInsufficientBuffer = 122;
constexpr std::uint32_t kErrorMoreData = 234;
constexpr std::uint32_t kErrorNoData = 232;

using HResult = std::int32_t;
constexpr HResult kSOk = 0;
constexpr HResult kSFalse = 1;
constexpr HResult kENotImpl = static_cast<HResult>(0x80004001u);
constexpr HResult kEFail = static_cast<HResult>(0x80004005u);

}  // namespace vornel::platform
