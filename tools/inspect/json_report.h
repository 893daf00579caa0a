// The facts as one JSON object, as `vornel --json` prints them.
//   Format 1: today's flat keys, every value a string, every byte outside printable ASCII as
//             \u00XX.
//   Format 2: "jsonFormatVersion", the same flat keys with the record's lengths as an array of
//             numbers, and a "facts" object giving each fact as {value, source, status}; text
//             written as UTF-8 where its bytes are UTF-8 (docs/json.md).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "inspect/fact_sources.h"
#include "inspect/facts.h"

namespace vornel::inspect {

constexpr int kJsonFormatLatest = 2;

// A JSON string of the bytes in format 1: printable ASCII as it stands, other bytes \u00XX.
std::string JsonLatin1String(const std::string& bytes);
// A JSON string of the bytes in format 2: every well-formed UTF-8 sequence as it stands (so the
// text decodes as written), control bytes and bytes outside such a sequence as \u00XX.
std::string JsonUtf8String(const std::string& bytes);

// "ok", "placeholder" or "fallback" for one fact (docs/json.md says when).
const char* FactStatus(const FactReading& fact, const FactSource* source);

// The summary's six pieces by label ("BIOS", "HDD", ...), empty when it has not their shape.
std::vector<std::pair<std::string, std::string>> SummaryPieces(const std::string& summary);

// The whole object, one line with its newline. `sources` is used by format 2 only.
std::string FactsJson(const std::vector<FactReading>& facts, const std::map<std::string, FactSource>& sources,
                      int format);
// Only the MAC list for one flag word.
std::string MacListJson(std::uint32_t flags, const std::string& list, int format);

}  // namespace vornel::inspect
