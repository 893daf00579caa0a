// Reading every fact through the exports, in the table's order.
#include "inspect/facts.h"

#include <cstring>

#include "vornel/vornel.h"

namespace vornel::inspect {
namespace {

using TextExport = int32_t(VORNEL_CALL*)(char*, int32_t);
using MacExport = int32_t(VORNEL_CALL*)(char*, int32_t, uint32_t);
using HardwareExport = HardwareTextLengths(VORNEL_CALL*)(char*, char*, char*);

// An answer must be shorter than this to be kept, because ReadText takes a length equal to the
// size or above it as no answer.
constexpr int32_t kOnceBufferSize = 65536;

// Call is anything that takes a buffer and its size and returns a length, which lets an export
// with further arguments be wrapped in a lambda. A zero or negative length gives an empty string
// in both modes.
template <typename Call>
std::string ReadText(Call call, Reading reading) {
  // A single call leaves a single set of platform events per fact in a recording; asking for the
  // length first would run the export twice.
  if (reading == Reading::Once) {
    std::vector<char> buffer(kOnceBufferSize, '\0');
    const int32_t length = call(buffer.data(), kOnceBufferSize);
    return std::string(buffer.data(), static_cast<std::size_t>(length > 0 && length < kOnceBufferSize ? length : 0));
  }
  const int32_t length = call(nullptr, 0);
  if (length <= 0) return std::string();
  // The extra byte leaves room for a terminator, which is not part of the returned string.
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  const int32_t again = call(buffer.data(), length + 1);
  // The answer may change between the two calls, so the smaller length counts: 10 then 12 keeps 10
  // bytes, which the buffer surely holds, and 10 then 8 keeps 8. A negative second result keeps
  // none.
  const int32_t kept = again < length ? again : length;
  return std::string(buffer.data(), static_cast<std::size_t>(kept > 0 ? kept : 0));
}

struct TextFact {
  const char* key;
  const char* label;
  const char* name;
  const char* command;
  bool hex;
};

// The row order is the order of reading, of the JSON output and of FactCommands. The export names
// must match those in LinkedExport, and ReadOne picks the call signature by them.
const TextFact kTextFacts[] = {
    {"summary", "Hardware summary", "DLL_VN_GetVornel", "summary", false},
    {"hddSerial", "Disk serial", "DLL_VN_GetHDDInfo", "disk-serial", false},
    {"macList", "MAC list", "DLL_VN_GetMACInfo", "mac-list", false},
    {"cpuSerial", "CPU serial", "DLL_VN_GetCPUSerial", "cpu-serial", false},
    {"cpuBrand", "CPU brand", "DLL_VN_GetCpuBrand", "cpu-brand", false},
    {"biosSerial", "BIOS serial", "DLL_VN_GetBIOSSerial", "bios-serial", false},
    {"biosDate", "BIOS date", "DLL_VN_GetBiosDate", "bios-date", false},
    {"computerName", "Computer name", "DLL_VN_GetComputerName", "computer-name", false},
    {"mac", "MAC", "DLL_VN_GetMACAddressNetBios", "mac", false},
    {"localIp", "Local IP", "DLL_VN_GetLocalIP", "local-ip", false},
    {"guid", "GUID", "DLL_VN_GetGUID", "guid", false},
    {"machineCode", "Machine code", "DLL_VN_GetMachineCode", "machine-code", true},
    {"hardwareLengths", "Hardware record lengths", "DLL_VN_GetHardware", "hardware-lengths", false},
};

// Reads one fact through its export; false when the export is missing.
bool ReadOne(const ExportLookup& lookup, const TextFact& fact, FactReading& reading, std::string& error,
             Reading readingMode, const BeforeFact& before) {
  void* address = lookup(fact.name);
  if (address == nullptr) {
    error = std::string(fact.name) + " is not exported";
    return false;
  }
  // The reading is filled in before the callback runs, so the callback can use its key, as
  // RecordFactSources does for its marks. The value is still empty then.
  reading = FactReading{fact.key, fact.label, fact.name, fact.command, std::string(), fact.hex};
  // An empty function is allowed here; ReadFact passes null.
  if (before) before(reading);
  // The address carries no type, so the cast must agree with the real signature of the export;
  // calling through a wrong one is undefined behaviour. An export with another signature needs its
  // own branch here.
  if (std::strcmp(fact.name, "DLL_VN_GetMACInfo") == 0) {
    const auto call = reinterpret_cast<MacExport>(address);
    reading.value = ReadText([&](char* b, int32_t s) { return call(b, s, ADAPTER_ALL_BUT_ROOT); }, readingMode);
  } else if (std::strcmp(fact.name, "DLL_VN_GetHardware") == 0) {
    // Just the lengths are wanted, so no buffers are given. They are joined with commas in the
    // order that ParseHardwareLengths splits them.
    const HardwareTextLengths lengths = reinterpret_cast<HardwareExport>(address)(nullptr, nullptr, nullptr);
    reading.value = std::to_string(lengths.summaryLength) + "," + std::to_string(lengths.hddLength) + "," +
                    std::to_string(lengths.macLength);
  } else {
    reading.value = ReadText(reinterpret_cast<TextExport>(address), readingMode);
  }
  return true;
}

}  // namespace

bool ReadFacts(const ExportLookup& lookup, std::vector<FactReading>& facts, std::string& error, Reading readingMode,
               const BeforeFact& before) {
  facts.clear();
  for (const TextFact& fact : kTextFacts) {
    FactReading reading{};
    // A missing export ends the reading, and the facts read before it stay in the vector.
    if (!ReadOne(lookup, fact, reading, error, readingMode, before)) return false;
    facts.push_back(reading);
  }
  return true;
}

bool ReadFact(const ExportLookup& lookup, const std::string& command, FactReading& reading, std::string& error) {
  for (const TextFact& fact : kTextFacts) {
    if (command == fact.command) return ReadOne(lookup, fact, reading, error, Reading::AsAHost, nullptr);
  }
  error = "unknown fact '" + command + "'";
  return false;
}

std::vector<const char*> FactCommands() {
  std::vector<const char*> names;
  // The pointers refer to string literals in the static table, so they stay valid after the call.
  for (const TextFact& fact : kTextFacts) names.push_back(fact.command);
  return names;
}

bool ParseHardwareLengths(const std::string& value, long long (&lengths)[3]) {
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    // For "149,10,17" the pieces start at 0, 4 and 7. The last one runs to the end of the text, so
    // a fourth number lands inside it and is caught by the length check below.
    const std::size_t end = i < 2 ? value.find(',', start) : value.size();
    if (end == std::string::npos || end == start) return false;
    const std::string number = value.substr(start, end - start);
    std::size_t used = 0;
    // stoll throws on text without a number and on one out of range; both count as a malformed
    // record.
    try {
      lengths[i] = std::stoll(number, &used);
    } catch (...) {
      return false;
    }
    // stoll stops at the first character it cannot use: "3,4" uses one of three characters and is
    // refused. After a refusal the array may already hold the earlier numbers.
    if (used != number.size()) return false;
    start = end + 1;
  }
  return true;
}

void* LinkedExport(const char* name) {
  const struct {
    const char* name;
    void* address;
  } kLinked[] = {
      {"DLL_VN_GetVornel", reinterpret_cast<void*>(&DLL_VN_GetVornel)},
      {"DLL_VN_GetHDDInfo", reinterpret_cast<void*>(&DLL_VN_GetHDDInfo)},
      {"DLL_VN_GetMACInfo", reinterpret_cast<void*>(&DLL_VN_GetMACInfo)},
      {"DLL_VN_GetCPUSerial", reinterpret_cast<void*>(&DLL_VN_GetCPUSerial)},
      {"DLL_VN_GetLocalIP", reinterpret_cast<void*>(&DLL_VN_GetLocalIP)},
      {"DLL_VN_GetBIOSSerial", reinterpret_cast<void*>(&DLL_VN_GetBIOSSerial)},
      {"DLL_VN_GetMACAddressNetBios", reinterpret_cast<void*>(&DLL_VN_GetMACAddressNetBios)},
      {"DLL_VN_GetBiosDate", reinterpret_cast<void*>(&DLL_VN_GetBiosDate)},
      {"DLL_VN_GetCpuBrand", reinterpret_cast<void*>(&DLL_VN_GetCpuBrand)},
      {"DLL_VN_GetComputerName", reinterpret_cast<void*>(&DLL_VN_GetComputerName)},
      {"DLL_VN_GetGUID", reinterpret_cast<void*>(&DLL_VN_GetGUID)},
      {"DLL_VN_GetMachineCode", reinterpret_cast<void*>(&DLL_VN_GetMachineCode)},
      {"DLL_VN_GetHardware", reinterpret_cast<void*>(&DLL_VN_GetHardware)},
  };
  for (const auto& entry : kLinked) {
    // Names are compared by content, so the caller's string need not be the same literal.
    if (std::strcmp(entry.name, name) == 0) return entry.address;
  }
  return nullptr;
}

std::string HexText(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const unsigned char c : bytes) {
    // The high half comes first: byte 0x3F gives "3F". The unsigned type keeps both indexes within
    // 0 to 15.
    text.push_back(kDigits[c >> 4]);
    text.push_back(kDigits[c & 15]);
  }
  return text;
}

}  // namespace vornel::inspect
