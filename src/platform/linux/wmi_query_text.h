// Recognising the query texts the Linux WMI provider answers: the library's seven, exactly
// as the catalogue's table (kWmiQueryTexts) writes them, the adapter-configuration query with
// any MAC literal.
#pragma once

#include <optional>
#include <string>

namespace vornel::platform::linux_backend {

// In the catalogue's order: a kind is the position of its text in kWmiQueryTexts.
enum class WmiQueryKind {
  NetworkAdapters,
  Bios,
  AdapterConfiguration,
  Processors,
  OperatingSystem,
  ComputerSystem,
  DiskDrives,
};

struct RecognisedQuery {
  WmiQueryKind kind;
  std::string mac;  // AdapterConfiguration: the MAC of the where clause, unescaped
};

// nullopt for any text that is not one of the seven.
std::optional<RecognisedQuery> RecogniseWmiQuery(const std::string& text);

}  // namespace vornel::platform::linux_backend
