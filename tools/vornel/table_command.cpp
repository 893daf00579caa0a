// `vornel`: every fact the library reports, one labelled line each, or one JSON object; with
// --flags only the MAC list for that flag word. The facts are read through the library,
// loaded the way a host loads it; the JSON's sources come from a second, recorded reading by
// the core linked into the program (as explain reads them).
#include <cstdint>
#include <cstdio>
#include <vector>

#include "commands.h"
#include "inspect/fact_sources.h"
#include "inspect/facts.h"
#include "inspect/json_report.h"
#include "library_loader.h"
#include "vornel/vornel.h"

namespace vornel_tool {
namespace {

namespace inspect = vornel::inspect;

// A flag word in decimal or 0x hexadecimal, at most 32 bits.
bool ParseFlagWord(const std::string& text, uint32_t& flags) {
  // The size test comes first, so a lone "0" is decimal and text[1] is read only when it exists.
  const bool hex = text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::size_t first = hex ? 2 : 0;
  // Refuses the empty string and a bare "0x", which would otherwise pass through the loop without
  // a digit and count as zero.
  if (first >= text.size()) return false;
  uint64_t value = 0;
  for (std::size_t i = first; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    // "0x1F" goes 0, 1, then 1 * 16 + 15 = 31. The value is at most 0xFFFFFFFF before each step,
    // so the product and digit fit in 64 bits and the check below sees the true number, however
    // long the text is.
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFull) return false;
  }
  // Written only on success; a refused text leaves the caller's word as it was.
  flags = static_cast<uint32_t>(value);
  return true;
}

// Only the MAC list for one flag word, asked as a host asks.
int MacListFor(const VornelLibrary& library, uint32_t flags, int json, const std::string& output) {
  using MacExport = int32_t(VORNEL_CALL*)(char*, int32_t, uint32_t);
  const auto macInfo = reinterpret_cast<MacExport>(library.Find("DLL_VN_GetMACInfo"));
  if (macInfo == nullptr) {
    std::fprintf(stderr, "vornel: the library lacks DLL_VN_GetMACInfo\n");
    return 1;
  }
  std::string list;
  // The first call passes no buffer and asks only for the length; the second fills a buffer one
  // larger, leaving room for a terminating zero.
  const int32_t length = macInfo(nullptr, 0, flags);
  if (length > 0) {
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    const int32_t again = macInfo(buffer.data(), length + 1, flags);
    // The two calls may disagree: a shorter positive second answer is taken, and a longer one is
    // held to the first length, so the copy stays inside the buffer.
    list.assign(buffer.data(), static_cast<std::size_t>(again > 0 && again < length ? again : length));
  }
  if (json != 0) return WriteResult(inspect::MacListJson(flags, list, json), output);
  char word[16];
  std::snprintf(word, sizeof word, "0x%X", static_cast<unsigned>(flags));
  // The longest label, "MAC list 0xFFFFFFFF:", has 20 characters and is padded to 24 plus a space.
  // The list itself is joined on outside this buffer, so its length has no bound here.
  char line[64];
  std::snprintf(line, sizeof line, "%-24s ", (std::string("MAC list ") + word + ":").c_str());
  return WriteResult(line + list + "\n", output);
}

std::string TableText(const std::vector<inspect::FactReading>& facts) {
  std::string text;
  char label[64];
  for (const auto& fact : facts) {
    std::snprintf(label, sizeof label, "%-24s ", (std::string(fact.label) + ":").c_str());
    text += label + (fact.hex ? inspect::HexText(fact.value) : fact.value) + "\n";
    if (std::string(fact.key) != "summary") continue;
    for (const auto& piece : inspect::SummaryPieces(fact.value)) {
      // Two spaces, 22 columns and a space make 25, the same as the 24 and a space above, so the
      // pieces' values line up with the facts' values.
      std::snprintf(label, sizeof label, "  %-22s ", (piece.first + ":").c_str());
      text += label + piece.second + "\n";
    }
  }
  return text;
}

}  // namespace

// Reads the whole command line before loading the library, so a usage error is reported even where
// the library cannot be loaded. Options are judged left to right: help or version ends the command
// at once, and a repeated option overrides the earlier one.
int TableCommand(int argc, char** argv) {
  int json = 0;  // 0: the table; else the JSON format
  bool flagsOnly = false;
  uint32_t flags = 0;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    Option option(argc, argv, i);
    std::string value;
    if (IsHelp(option.Argument())) return PrintHelp();
    if (option.Argument() == "--version") return PrintVersion();
    if (option.Argument() == "--json") {
      // A bare --json takes no following word: in "--json 1" the "1" is judged as an argument of
      // its own and refused as an unknown command.
      json = inspect::kJsonFormatLatest;
    } else if (option.IsWithInlineValue("--json")) {
      option.Value(value);
      if (value != "1" && value != "2") return InvalidValue("--json", value);
      // The check above leaves only "1" or "2", so the digit becomes format 1 or 2 and never 0,
      // which means the table.
      json = value[0] - '0';
    } else if (option.Is("--flags")) {
      if (!option.Value(value)) return UsageError("option '--flags' requires a flag word");
      if (!ParseFlagWord(value, flags)) return InvalidValue("--flags", value);
      flagsOnly = true;
    } else if (option.Is("-o") || option.Is("--output")) {
      if (!option.Value(output)) return UsageError("option '" + option.Argument() + "' requires a file name");
    } else if (!option.Argument().empty() && option.Argument()[0] == '-') {
      return UnrecognizedOption(option.Argument());
    } else {
      return UsageError("unknown command '" + option.Argument() + "'");
    }
  }
  VornelLibrary library;
  std::string error;
  if (!library.Load(error)) {
    std::fprintf(stderr, "vornel: cannot load %s: %s\n", VornelLibrary::FileName(), error.c_str());
    return 1;
  }
  // Returns before the full reading, so --flags needs just the one export from the library.
  if (flagsOnly) return MacListFor(library, flags, json, output);
  std::vector<inspect::FactReading> facts;
  if (!inspect::ReadFacts([&](const char* name) { return library.Find(name); }, facts, error)) {
    std::fprintf(stderr, "vornel: %s\n", error.c_str());
    return 1;
  }
  if (json == 0) return WriteResult(TableText(facts), output);
  // Format 1 is given an empty map, which spares it the second reading.
  const auto sources = json == 1 ? std::map<std::string, inspect::FactSource>() : inspect::RecordFactSources();
  return WriteResult(inspect::FactsJson(facts, sources, json), output);
}

}  // namespace vornel_tool
