// The calls vornel-sim can make: the eighteen exported names, each through its own entry
// point, and the parsing of a CALL argument (NAME[:FLAGS][@SIZE|@null|@null1..3]).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "vornel/vornel.h"

namespace vornel::simtool {

using TextExport = int32_t (*)(char*, int32_t);
using MacExport = int32_t (*)(char*, int32_t, uint32_t);
using HardwareExport = HardwareTextLengths (*)(char*, char*, char*);

struct ExportEntry {
  const char* name;  // the exported name, "DLL_VN_..."
  TextExport text = nullptr;
  MacExport mac = nullptr;
  HardwareExport hardware = nullptr;
};

constexpr std::int32_t kDefaultSize = 4096;
// DLL_VN_GetHardware takes no sizes: each of its buffers holds the most it may write.
constexpr std::int32_t kHardwareBufferSize = VORNEL_HARDWARE_TEXT_MAX;
constexpr std::uint32_t kDefaultFlags = 0xF7;

struct Call {
  const ExportEntry* entry = nullptr;
  std::uint32_t flags = kDefaultFlags;
  std::int32_t size = kDefaultSize;
  bool nullBuffer = false;
  bool nullHardware[3] = {false, false, false};
};

// The call an argument names; nullopt with `error` set when it names none or is malformed.
std::optional<Call> ParseCall(const std::string& argument, std::string& error);

}  // namespace vornel::simtool
