// The JSON pieces of the machine-file writer.
#include "inspect/json_text.h"

#include <cstdio>

#include "inspect/machine_writer.h"

namespace vornel::inspect::json_text {

// Small builders that turn captured values into text for the machine file. Some return finished
// JSON that a caller can nest as it is. Hex8, Dotted, GuidText and WindowsDirectory return bare
// text that the caller still has to quote. Object collects members in the order they are added and
// joins them in Close, so nested objects are closed first and passed in as text.
std::string Number(std::uint64_t value) { return std::to_string(value); }
std::string Signed(std::int64_t value) { return std::to_string(value); }
std::string Bool(bool value) { return value ? "true" : "false"; }

std::string Hex8(std::uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

std::string HexString(std::uint32_t value) { return "\"" + Hex32(value) + "\""; }
// The cast keeps the bit pattern, so the failure -2147467259 comes out as "0x80004005" and not as
// a negative number.
std::string Result(std::int32_t value) { return HexString(static_cast<std::uint32_t>(value)); }
std::string Nullable(const std::optional<std::string>& text) { return text ? Quote(*text) : "null"; }

std::string Array(const std::vector<std::string>& items) {
  std::string text = "[";
  for (std::size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + items[i];
  return text + "]";
}

std::string WindowsDirectory(std::string directory) {
  for (char& c : directory) {
    if (c == '/') c = '\\';
  }
  // The empty test must come first, since back() on an empty string is undefined. An empty
  // directory becomes a single backslash.
  if (directory.empty() || directory.back() != '\\') directory += '\\';
  return directory;
}

std::string Dotted(std::uint32_t networkOrder) {
  // Reading the bytes in memory order needs no swap on any host: the bytes C0 A8 01 0A give
  // 192.168.1.10.
  const auto* b = reinterpret_cast<const std::uint8_t*>(&networkOrder);
  return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}

std::uint16_t Port(std::uint32_t networkOrderPort) {
  // Swaps the two low bytes and ignores the upper half. On a little-endian host port 80 reads as
  // 0x5000 and becomes 0x0050.
  return static_cast<std::uint16_t>(((networkOrderPort & 0xFF) << 8) | ((networkOrderPort >> 8) & 0xFF));
}

std::string GuidText(const platform::Guid& guid) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.data1, guid.data2, guid.data3,
                guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5], guid.data4[6],
                guid.data4[7]);
  return text;
}

Object& Object::Add(const std::string& name, const std::string& json) {
  // Only the name is quoted here. The value goes in untouched, so it must already be valid JSON.
  m_members.push_back(Quote(name) + ":" + json);
  return *this;
}

std::string Object::Close(const std::string& indent) const {
  // WriteMachineFile compares with this exact text to drop an empty devices section.
  if (m_members.empty()) return "{}";
  if (indent.empty()) {
    std::string text = "{";
    for (std::size_t i = 0; i < m_members.size(); ++i) text += (i ? "," : "") + m_members[i];
    return text + "}";
  }
  std::string text = "{\n";
  for (std::size_t i = 0; i < m_members.size(); ++i) text += indent + m_members[i] + (i + 1 < m_members.size() ? ",\n" : "\n");
  // The closing brace stands two columns left of the members, so a non-empty indent needs at least
  // two characters or substr throws.
  return text + indent.substr(2) + "}";
}

}  // namespace vornel::inspect::json_text
