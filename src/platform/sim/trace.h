// Trace lines of the simulated machine: one JSON object a platform operation, its fields in
// the order they were added. Texts are written the way vornel-sim writes buffer texts, so a
// byte never depends on a code page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vornel::sim {

// A JSON string for bytes: printable ASCII as it stands (with \" and \\), every other byte
// as \u00XX.
std::string QuoteBytes(const std::string& bytes);
std::string QuoteBytes(const std::uint8_t* bytes, std::size_t size);
std::string LowerHex(const std::uint8_t* bytes, std::size_t size);
std::string LowerHex(const std::vector<std::uint8_t>& bytes);
// "0x%08X".
std::string Hex32(std::uint32_t value);

class TraceLine {
 public:
  explicit TraceLine(const char* op);
  TraceLine& Text(const char* field, const std::string& bytes);
  TraceLine& Number(const char* field, std::int64_t value);
  TraceLine& Bool(const char* field, bool value);
  TraceLine& Hex(const char* field, std::uint32_t value);  // "0x%08X"
  TraceLine& HexBytes(const char* field, const std::vector<std::uint8_t>& bytes);
  TraceLine& Json(const char* field, const std::string& json);  // a value already in JSON
  const std::string& Op() const { return m_op; }
  std::string Finish() const { return m_text + "}"; }

 private:
  TraceLine& Field(const char* field);
  std::string m_op;
  std::string m_text;
};

}  // namespace vornel::sim
