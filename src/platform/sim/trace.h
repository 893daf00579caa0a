// Trace lines of the simulated machine: one JSON object a platform operation, its fields in
// the order they were added. Texts are written the way vornel-sim writes buffer texts, so a
// byte never depends on a code page. Building a line never throws: the simulated machine
// writes one even in a release, which the library calls from destructors, so a line that runs
// out of memory is marked lost and left out of the trace.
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
  explicit TraceLine(const char* op) noexcept;
  TraceLine& Text(const char* field, const std::string& bytes) noexcept;
  TraceLine& Text(const char* field, const char* text) noexcept;
  TraceLine& Number(const char* field, std::int64_t value) noexcept;
  TraceLine& Bool(const char* field, bool value) noexcept;
  TraceLine& Hex(const char* field, std::uint32_t value) noexcept;  // "0x%08X"
  TraceLine& HexBytes(const char* field, const std::vector<std::uint8_t>& bytes) noexcept;
  TraceLine& HexBytes(const char* field, const std::uint8_t* bytes, std::size_t size) noexcept;
  TraceLine& Json(const char* field, const std::string& json) noexcept;  // a value already in JSON
  const char* Op() const { return m_op; }
  bool Lost() const { return m_lost; }
  std::string Finish() const { return m_text + "}"; }

 private:
  // Appends `,"field":` and the value `write` makes; on running out of memory the line is lost.
  template <typename Write>
  TraceLine& Add(const char* field, Write write) noexcept;
  const char* m_op;
  std::string m_text;
  bool m_lost = false;
};

}  // namespace vornel::sim
