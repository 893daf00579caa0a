// The table of the eighteen exported names and the parsing of CALL arguments. The second
// names are called through their own symbols, so the aliases themselves are exercised.
#include "calls.h"

#include <cerrno>
#include <cstdlib>

namespace vornel::simtool {
namespace {

// Buffers larger than this are refused: a test never needs them.
constexpr long long kLargestSize = 1ll << 26;

// Each row sets exactly one of the three function pointers, with nullptr filling the places before
// it. That pointer decides the signature used for the call and which suffixes ParseCall accepts,
// so a new export must go in the column of its own signature.
const ExportEntry kExports[] = {
    {"DLL_VN_GetVornel", DLL_VN_GetVornel},
    {"DLL_VN_C_GetVornel", DLL_VN_C_GetVornel},
    {"DLL_VN_GetHDDInfo", DLL_VN_GetHDDInfo},
    {"DLL_VN_C_GetHDDInfo", DLL_VN_C_GetHDDInfo},
    {"DLL_VN_GetMACInfo", nullptr, DLL_VN_GetMACInfo},
    {"DLL_VN_C_GetMACInfo", nullptr, DLL_VN_C_GetMACInfo},
    {"DLL_VN_GetCPUSerial", DLL_VN_GetCPUSerial},
    {"DLL_VN_C_GetCPUSerial", DLL_VN_C_GetCPUSerial},
    {"DLL_VN_GetLocalIP", DLL_VN_GetLocalIP},
    {"DLL_VN_C_GetLocalIP", DLL_VN_C_GetLocalIP},
    {"DLL_VN_GetBIOSSerial", DLL_VN_GetBIOSSerial},
    {"DLL_VN_GetMACAddressNetBios", DLL_VN_GetMACAddressNetBios},
    {"DLL_VN_GetBiosDate", DLL_VN_GetBiosDate},
    {"DLL_VN_GetCpuBrand", DLL_VN_GetCpuBrand},
    {"DLL_VN_GetComputerName", DLL_VN_GetComputerName},
    {"DLL_VN_GetGUID", DLL_VN_GetGUID},
    {"DLL_VN_GetMachineCode", DLL_VN_GetMachineCode},
    {"DLL_VN_GetHardware", nullptr, nullptr, DLL_VN_GetHardware},
};

const ExportEntry* FindExport(const std::string& name) {
  for (const ExportEntry& entry : kExports) {
    const std::string full = entry.name;
    // "GetHDDInfo" and "DLL_VN_GetHDDInfo" find the same row; the comparison is exact, including
    // case.
    if (name == full || "DLL_VN_" + name == full) return &entry;
  }
  return nullptr;
}

// A whole decimal or 0x hex number within [minimum, maximum].
bool ParseNumber(const std::string& text, long long minimum, long long maximum, long long& value) {
  if (text.empty()) return false;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  char* end = nullptr;
  errno = 0;
  // The base is chosen here and not left to strtoll, so "010" is ten and not an octal eight.
  value = std::strtoll(text.c_str(), &end, hex ? 16 : 10);
  // errno catches a number too large for long long, and the end pointer catches leftovers such as
  // the "k" of "12k". A bare "0x" is read as decimal, stops at the "x" and fails here too.
  if (errno != 0 || end == nullptr || *end != '\0' || end == text.c_str()) return false;
  if (hex && text.size() == 2) return false;
  return value >= minimum && value <= maximum;
}

}  // namespace

std::optional<Call> ParseCall(const std::string& argument, std::string& error) {
  // Without a suffix the cut is npos: substr then takes the whole argument and the loop below does
  // not run.
  const std::size_t cut = argument.find_first_of(":@");
  const std::string name = argument.substr(0, cut);
  Call call;
  call.entry = FindExport(name);
  if (call.entry == nullptr) {
    error = "unknown call " + name;
    return std::nullopt;
  }
  bool flagsGiven = false;
  bool sizeGiven = false;
  std::size_t pos = cut;
  while (pos != std::string::npos) {
    const char kind = argument[pos];
    // "GetMACInfo:0xF7@64" is walked as ':' with "0xF7", then '@' with "64"; each value ends at
    // the next separator or at the end of the argument.
    const std::size_t next = argument.find_first_of(":@", pos + 1);
    const std::string value = argument.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
    pos = next;
    long long number = 0;
    if (kind == ':') {
      if (call.entry->mac == nullptr) {
        error = argument + ": only GetMACInfo takes :FLAGS";
        return std::nullopt;
      }
      if (flagsGiven || !ParseNumber(value, 0, 0xFFFFFFFFll, number)) {
        error = argument + ": expected one :FLAGS, decimal or 0x hex";
        return std::nullopt;
      }
      flagsGiven = true;
      call.flags = static_cast<std::uint32_t>(number);
      continue;
    }
    // Tested before the size rules, since this export has no size parameter and may have several
    // of its buffers made null.
    if (call.entry->hardware != nullptr) {
      if (value != "null1" && value != "null2" && value != "null3") {
        error = argument + ": GetHardware takes @null1, @null2 or @null3";
        return std::nullopt;
      }
      // The check above limits the digit to 1, 2 or 3, so "null2" sets index 1 and the index stays
      // inside the array.
      call.nullHardware[value[4] - '1'] = true;
      continue;
    }
    if (sizeGiven) {
      error = argument + ": expected one @SIZE";
      return std::nullopt;
    }
    sizeGiven = true;
    // Only the pointer becomes null; the size stays at its default of 4096 and is still passed to
    // the export.
    if (value == "null") {
      call.nullBuffer = true;
      continue;
    }
    // The lower bound is the smallest 32-bit integer, so the cast below loses nothing, and zero
    // and negative sizes reach the export as given.
    if (!ParseNumber(value, -2147483648ll, kLargestSize, number)) {
      error = argument + ": expected @SIZE (a number up to " + std::to_string(kLargestSize) + "), @null, @0 or @-1";
      return std::nullopt;
    }
    call.size = static_cast<std::int32_t>(number);
  }
  return call;
}

}  // namespace vornel::simtool
