// vornel: prints every fact the library reports about this machine, one labelled line each,
// or as one JSON object with --json. The table loads the library the way a host does and calls
// the exports by name.
//
//   vornel [--json] [--flags WORD]  the table; with --flags only the MAC list for that flag word
//   vornel explain                  why each fact came from where it did
//   vornel capture [--mask] [--mask-key FILE] [-o FILE]
//                                   this machine as a machine file for vornel-sim
//
// explain and capture run the core linked into this program, behind its recording layer; the
// shipped library has no such layer and no way to be given one.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "facts_command.h"
#include "inspect/facts.h"
#include "inspect/inspect.h"
#include "inspect/mask_key.h"
#include "library_loader.h"
#include "random_key.h"
#include "vornel/vornel.h"

namespace {

constexpr char kUsage[] =
    "usage: vornel [--json] [--flags WORD]\n"
    "       vornel explain\n"
    "       vornel capture [--mask] [--mask-key FILE] [-o FILE]\n"
    "       vornel facts --write | --remove\n";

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

struct Piece {
  std::string label;
  std::string value;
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

// Labelled parts of a fact, shown under it: the summary's pieces.
std::vector<Piece> PiecesOf(const vornel::inspect::FactReading& fact) {
  return std::strcmp(fact.key, "summary") == 0 ? SummaryPieces(fact.value) : std::vector<Piece>();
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

// Only the MAC list for one flag word, asked as a host asks.
int MacListFor(const vornel_tool::VornelLibrary& library, uint32_t flags, bool json) {
  using MacExport = int32_t(VORNEL_CALL*)(char*, int32_t, uint32_t);
  const auto macInfo = reinterpret_cast<MacExport>(library.Find("DLL_VN_GetMACInfo"));
  if (macInfo == nullptr) {
    std::fprintf(stderr, "vornel: the library lacks DLL_VN_GetMACInfo\n");
    return 1;
  }
  std::string list;
  const int32_t length = macInfo(nullptr, 0, flags);
  if (length > 0) {
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    const int32_t again = macInfo(buffer.data(), length + 1, flags);
    list.assign(buffer.data(), static_cast<std::size_t>(again > 0 && again < length ? again : length));
  }
  char word[16];
  std::snprintf(word, sizeof word, "0x%X", static_cast<unsigned>(flags));
  if (json) {
    std::printf("{\"flags\":%s,\"macList\":%s}\n", JsonString(word).c_str(), JsonString(list).c_str());
  } else {
    std::printf("%-24s %s\n", (std::string("MAC list ") + word + ":").c_str(), list.c_str());
  }
  return 0;
}

int Table(int argc, char** argv) {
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
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  vornel_tool::VornelLibrary library;
  std::string error;
  if (!library.Load(error)) {
    std::fprintf(stderr, "vornel: cannot load %s: %s\n", vornel_tool::VornelLibrary::FileName(), error.c_str());
    return 1;
  }
  if (flagsOnly) return MacListFor(library, flags, json);
  std::vector<vornel::inspect::FactReading> facts;
  if (!vornel::inspect::ReadFacts([&](const char* name) { return library.Find(name); }, facts, error)) {
    std::fprintf(stderr, "vornel: %s\n", error.c_str());
    return 1;
  }
  if (json) {
    std::printf("{");
    for (std::size_t i = 0; i < facts.size(); ++i) {
      const std::string value = facts[i].hex ? vornel::inspect::HexText(facts[i].value) : facts[i].value;
      std::printf("%s%s:%s", i ? "," : "", JsonString(facts[i].key).c_str(), JsonString(value).c_str());
      const auto pieces = PiecesOf(facts[i]);
      if (pieces.empty()) continue;
      std::printf(",%s:{", JsonString(std::string(facts[i].key) + "Pieces").c_str());
      for (std::size_t p = 0; p < pieces.size(); ++p) {
        std::printf("%s%s:%s", p ? "," : "", JsonString(pieces[p].label).c_str(), JsonString(pieces[p].value).c_str());
      }
      std::printf("}");
    }
    std::printf("}\n");
  } else {
    for (const auto& fact : facts) {
      const std::string value = fact.hex ? vornel::inspect::HexText(fact.value) : fact.value;
      std::printf("%-24s %s\n", (std::string(fact.label) + ":").c_str(), value.c_str());
      for (const Piece& piece : PiecesOf(fact)) {
        std::printf("  %-22s %s\n", (piece.label + ":").c_str(), piece.value.c_str());
      }
    }
  }
  return 0;
}

bool WriteOut(const std::string& text, const std::string& path) {
  std::FILE* file = path.empty() ? stdout : std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const bool closed = path.empty() ? std::fflush(file) == 0 : std::fclose(file) == 0;
  return written && closed;
}

int Capture(int argc, char** argv) {
  vornel::inspect::CaptureOptions options;
  std::string keyFile, output;
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--mask") {
      options.mask = true;
    } else if (argument == "--mask-key" && i + 1 < argc) {
      keyFile = argv[++i];
      options.mask = true;
    } else if (argument == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  std::string error;
  if (options.mask) {
    std::vector<std::uint8_t> fresh;
    if (!vornel_tool::RandomBytes(vornel::inspect::kMaskKeySize, fresh, error)) {
      std::fprintf(stderr, "vornel: %s\n", error.c_str());
      return 1;
    }
    options.key = fresh;
    if (!keyFile.empty()) {
      const auto read = vornel::inspect::ReadKeyFile(keyFile, options.key, error);
      if (read == vornel::inspect::KeyFile::Unusable ||
          (read == vornel::inspect::KeyFile::Missing && !vornel_tool::WritePrivateFile(keyFile, fresh, error))) {
        std::fprintf(stderr, "vornel: %s\n", error.c_str());
        return 1;
      }
    }
  }
  options.comment = options.mask ? "captured by vornel capture --mask: serials, MACs and addresses are stand-ins"
                                 : "captured by vornel capture";
  const std::string machine = vornel::inspect::Capture(options);
  if (machine.empty()) {
    std::fprintf(stderr, "vornel: the capture failed\n");
    return 1;
  }
  if (!WriteOut(machine, output)) {
    std::fprintf(stderr, "vornel: cannot write %s\n", output.empty() ? "the machine file" : output.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "explain" && argc == 2) {
    const std::string text = vornel::inspect::Explain();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  if (command == "capture") return Capture(argc, argv);
  if (command == "facts") return vornel_tool::FactsCommand(argc, argv);
  if (command == "explain") {
    std::fputs(kUsage, stderr);
    return 2;
  }
  return Table(argc, argv);
}
