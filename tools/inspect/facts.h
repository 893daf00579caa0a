// The facts the vornel program shows, read through the exports.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vornel::inspect {

struct FactReading {
  const char* key;      // the JSON name
  const char* label;    // the table's label
  const char* name;     // the export that answers it
  const char* command;  // the name `vornel get` takes
  std::string value;    // the bytes it answered
  bool hex;             // raw bytes, shown as hexadecimal
};

// The address of an export by name, or null.
using ExportLookup = std::function<void*(const char* name)>;
// Called before each fact is read.
using BeforeFact = std::function<void(const FactReading& fact)>;

enum class Reading {
  AsAHost,  // once for the length, then with a buffer one byte longer (the table)
  Once,     // once, with a buffer larger than any answer (explain and capture: one call a fact)
};

// Every fact in table order; false with `error` set when an export is missing.
bool ReadFacts(const ExportLookup& lookup, std::vector<FactReading>& facts, std::string& error,
               Reading reading = Reading::AsAHost, const BeforeFact& before = nullptr);

// One fact by the name `vornel get` takes; false with `error` set when no fact has that name or
// its export is missing.
bool ReadFact(const ExportLookup& lookup, const std::string& command, FactReading& fact, std::string& error);

// The names `vornel get` takes, in table order.
std::vector<const char*> FactCommands();

// The three lengths of the hardware record as the facts carry them ("149,10,17").
bool ParseHardwareLengths(const std::string& value, long long (&lengths)[3]);

// The exports of the core linked into this program.
void* LinkedExport(const char* name);

std::string HexText(const std::string& bytes);

}  // namespace vornel::inspect
