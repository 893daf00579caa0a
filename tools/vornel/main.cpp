// vornel: prints every fact the library reports about this machine, one labelled line each,
// or as one JSON object with --json. It loads the library the way a host does and calls the
// exports by name. With --flags WORD it prints only the MAC list for that adapter flag word.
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

struct Piece {
  std::string label;
  std::string value;
};

struct Fact {
  const char* key;  // the JSON name
  const char* label;
  std::string value;
  bool hex;                   // raw bytes, shown as hexadecimal
  std::vector<Piece> pieces;  // labelled parts, shown under the fact
};

// The hardware summary's six pieces. The labels are looked for in their order, each after the
// one before, so a comma inside a piece (PI always has two) does not split it.
std::vector<Piece> SummaryPieces(const std::string& summary) {
  static const char* const kLabels[] = {"BIOS", "HDD", "MAC", "PI", "VOL", "VOLNAME"};
  std::vector<Piece> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    const std::string label = std::string(i == 0 ? "" : ",") + kLabels[i] + ":";
    const std::size_t at = summary.find(label, start);
    if (at == std::string::npos || (i == 0 && at != 0)) return {};
    if (i > 0) pieces.back().value = summary.substr(start, at - start);
    pieces.push_back({kLabels[i], std::string()});
    start = at + label.size();
  }
  pieces.back().value = summary.substr(start);
  return pieces;
}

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

// A flag word in decimal or 0x hexadecimal, at most 32 bits.
bool ParseFlagWord(const char* text, uint32_t& flags) {
  const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* digits = hex ? text + 2 : text;
  if (*digits == '\0') return false;
  uint64_t value = 0;
  for (const char* p = digits; *p != '\0'; ++p) {
    int digit;
    if (*p >= '0' && *p <= '9') digit = *p - '0';
    else if (hex && *p >= 'a' && *p <= 'f') digit = *p - 'a' + 10;
    else if (hex && *p >= 'A' && *p <= 'F') digit = *p - 'A' + 10;
    else return false;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFull) return false;
  }
  flags = static_cast<uint32_t>(value);
  return true;
}

int Usage() {
  std::fprintf(stderr, "usage: vornel [--json] [--flags WORD]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool json = false;
  bool flagsOnly = false;
  uint32_t flags = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0) {
      json = true;
    } else if (std::strcmp(argv[i], "--flags") == 0 && i + 1 < argc && ParseFlagWord(argv[i + 1], flags)) {
      flagsOnly = true;
      ++i;
    } else {
      return Usage();
    }
  }
  vornel_tool::VornelLibrary library;
  std::string error;
  if (!library.Load(error)) {
    std::fprintf(stderr, "vornel: cannot load %s: %s\n", vornel_tool::VornelLibrary::FileName(), error.c_str());
    return 1;
  }

  if (flagsOnly) {
    const auto macInfo = reinterpret_cast<MacExport>(library.Find("DLL_VN_GetMACInfo"));
    if (macInfo == nullptr) {
      std::fprintf(stderr, "vornel: the library lacks DLL_VN_GetMACInfo\n");
      return 1;
    }
    const std::string list = ReadText([&](char* b, int32_t s) { return macInfo(b, s, flags); });
    char word[16];
    std::snprintf(word, sizeof word, "0x%X", static_cast<unsigned>(flags));
    if (json) {
      std::printf("{\"flags\":%s,\"macList\":%s}\n", JsonString(word).c_str(), JsonString(list).c_str());
    } else {
      std::printf("%-24s %s\n", (std::string("MAC list ") + word + ":").c_str(), list.c_str());
    }
    return 0;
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
    facts.push_back({fact.key, fact.label, ReadText(call), fact.hex, {}});
  }
  facts[0].pieces = SummaryPieces(facts[0].value);
  const auto macInfo = reinterpret_cast<MacExport>(library.Find("DLL_VN_GetMACInfo"));
  const auto hardware = reinterpret_cast<HardwareExport>(library.Find("DLL_VN_GetHardware"));
  if (macInfo == nullptr || hardware == nullptr) {
    std::fprintf(stderr, "vornel: the library lacks DLL_VN_GetMACInfo or DLL_VN_GetHardware\n");
    return 1;
  }
  facts.insert(facts.begin() + 2, Fact{"macList", "MAC list", ReadText([&](char* b, int32_t s) {
                                         return macInfo(b, s, ADAPTER_ALL_BUT_ROOT);
                                       }),
                                       false, {}});
  const HardwareTextLengths lengths = hardware(nullptr, nullptr, nullptr);
  facts.push_back({"hardwareLengths", "Hardware record lengths",
                   std::to_string(lengths.summaryLength) + "," + std::to_string(lengths.hddLength) + "," +
                       std::to_string(lengths.macLength),
                   false,
                   {}});

  if (json) {
    std::printf("{");
    for (std::size_t i = 0; i < facts.size(); ++i) {
      const std::string value = facts[i].hex ? Hex(facts[i].value) : facts[i].value;
      std::printf("%s%s:%s", i ? "," : "", JsonString(facts[i].key).c_str(), JsonString(value).c_str());
      if (facts[i].pieces.empty()) continue;
      std::printf(",%s:{", JsonString(std::string(facts[i].key) + "Pieces").c_str());
      for (std::size_t p = 0; p < facts[i].pieces.size(); ++p) {
        std::printf("%s%s:%s", p ? "," : "", JsonString(facts[i].pieces[p].label).c_str(),
                    JsonString(facts[i].pieces[p].value).c_str());
      }
      std::printf("}");
    }
    std::printf("}\n");
  } else {
    for (const auto& fact : facts) {
      const std::string value = fact.hex ? Hex(fact.value) : fact.value;
      std::printf("%-24s %s\n", (std::string(fact.label) + ":").c_str(), value.c_str());
      for (const Piece& piece : fact.pieces) {
        std::printf("  %-22s %s\n", (piece.label + ":").c_str(), piece.value.c_str());
      }
    }
  }
  return 0;
}
