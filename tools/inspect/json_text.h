// The JSON pieces the machine-file writer builds with: quoted byte texts, hex numbers, objects
// and arrays, and the forms of addresses, GUIDs and directories the machine file takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "inspect/captured_machine.h"

namespace vornel::inspect::json_text {

std::string Number(std::uint64_t value);
std::string Signed(std::int64_t value);
std::string Bool(bool value);
std::string Hex8(std::uint8_t value);
// "0x%08X" in quotes, of a signed result too: the reader takes both spellings.
std::string HexString(std::uint32_t value);
std::string Result(std::int32_t value);
std::string Nullable(const std::optional<std::string>& text);
std::string Array(const std::vector<std::string>& items);
// Windows separators, ending with one.
std::string WindowsDirectory(std::string directory);
// Dotted form of an address in network byte order, and a port in network byte order.
std::string Dotted(std::uint32_t networkOrder);
std::uint16_t Port(std::uint32_t networkOrderPort);
std::string GuidText(const platform::Guid& guid);

// Members of one JSON object, joined when it is closed: on one line, or one member a line
// under `indent`.
class Object {
 public:
  Object& Add(const std::string& name, const std::string& json);
  std::string Close(const std::string& indent = "") const;

 private:
  std::vector<std::string> m_members;
};

}  // namespace vornel::inspect::json_text
