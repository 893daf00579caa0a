// vornel: prints every fact the library reports about this machine, one labelled line each,
// or as one JSON object with --json. It loads the library the way a host does and calls the
// exports by name.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "library_loader.h"
#include "vornel/vornel.h"

namespace {

using TextExport = int32_t(VORNEL_CALL*)(char*, int32_t);
using MacExport = int32_t(VORNEL_CALL*)(char*, int32_t, uint32_t);
using HardwareExport = HardwareTextLengths(VORNEL_CALL*)(char*, char*, char*);

struct Fact {
  const char* key;  // the JSON name
  const char* label;
  std::string value;
  bool hex;  // raw bytes, shown as hexadecimal
};

// Asks once for the length, then with a buffer one byte longer.
template <typename Call>
std::string ReadText(Call call) {
  const int32_t length = call(nullptr, 0);
  if (length <= 0) return std::string();
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  const int32_t again = call(buffer.data(), length + 1);
  const int32_t kept = again < length ? again : length;
  return std::string(buffer.data(), static_cast<std::size_t>(kept > 0 ? kept : 0));
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const unsigned char c : bytes) {
    text.push_back(kDigits[c >> 4]);
    text.push_back(kDigits[c & 15]);
  }
  return text;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  const bool json = argc > 1 && std::strcmp(argv[1], "--json") == 0;
  if (argc > 2 || (argc == 2 && !json)) {
    std::fprintf(stderr, "usage: vornel [--json]\n");
    return 2;
  }
  vornel_tool::VornelLibrary library;
  std::string error;
  if (!library.Load(error)) {
    std::fprintf(stderr, "vornel: cannot load %s: %s\n", vornel_tool::VornelLibrary::FileName(), error.c_str());
    return 1;
  }

  std::vector<Fact> facts;
  const struct {
    const char* key;
    const char* label;
    const char* name;
    bool hex;
  } kTextFacts[] = {
      {"summary", "Hardware summary", "DLL_VN_GetVornel", false},
      {"hddSerial", "Disk serial", "DLL_VN_GetHDDInfo", false},
      {"cpuSerial", "CPU serial", "DLL_VN_GetCPUSerial", false},
      {"cpuBrand", "CPU brand", "DLL_VN_GetCpuBrand", false},
      {"biosSerial", "BIOS serial", "DLL_VN_GetBIOSSerial", false},
      {"biosDate", "BIOS date", "DLL_VN_GetBiosDate", false},
      {"computerName", "Computer name", "DLL_VN_GetComputerName", false},
      {"mac", "MAC", "DLL_VN_GetMACAddressNetBios", false},
      {"localIp", "Local IP", "DLL_VN_GetLocalIP", false},
      {"guid", "GUID", "DLL_VN_GetGUID", false},
      {"machineCode", "Machine code", "DLL_VN_GetMachineCode", true},
  };
  for (const auto& fact : kTextFacts) {
    const auto call = reinterpret_cast<TextExport>(library.Find(fact.name));
    if (call == nullptr) {
      std::fprintf(stderr, "vornel: %s is not exported\n", fact.name);
      return 1;
    }
    facts.push_back({fact.key, fact.label, ReadText(call), fact.hex});
  }
  const auto macInfo = reinterpret_cast<MacExport>(library.Find("DLL_VN_GetMACInfo"));
  const auto hardware = reinterpret_cast<HardwareExport>(library.Find("DLL_VN_GetHardware"));
  if (macInfo == nullptr || hardware == nullptr) {
    std::fprintf(stderr, "vornel: the library lacks DLL_VN_GetMACInfo or DLL_VN_GetHardware\n");
    return 1;
  }
  facts.insert(facts.begin() + 2, Fact{"macList", "MAC list", ReadText([&](char* b, int32_t s) {
                                         return macInfo(b, s, ADAPTER_ALL_BUT_ROOT);
                                       }),
                                       false});
  const HardwareTextLengths lengths = hardware(nullptr, nullptr, nullptr);
  facts.push_back({"hardwareLengths", "Hardware record lengths",
                   std::to_string(lengths.summaryLength) + "," + std::to_string(lengths.hddLength) + "," +
                       std::to_string(lengths.macLength),
                   false});

  if (json) {
    std::printf("{");
    for (std::size_t i = 0; i < facts.size(); ++i) {
      const std::string value = facts[i].hex ? Hex(facts[i].value) : facts[i].value;
      std::printf("%s%s:%s", i ? "," : "", JsonString(facts[i].key).c_str(), JsonString(value).c_str());
    }
    std::printf("}\n");
  } else {
    for (const auto& fact : facts) {
      const std::string value = fact.hex ? Hex(fact.value) : fact.value;
      std::printf("%-24s %s\n", (std::string(fact.label) + ":").c_str(), value.c_str());
    }
  }
  return 0;
}
