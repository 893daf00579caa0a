// Building trace lines and quoting bytes as JSON.
#include "platform/sim/trace.h"

#include <cstdio>

namespace vornel::sim {

std::string QuoteBytes(const std::uint8_t* bytes, std::size_t size) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = bytes[i];
    if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
    } else if (b >= 0x20 && b <= 0x7E) {
      out += static_cast<char>(b);
    } else {
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  out += '"';
  return out;
}

std::string QuoteBytes(const std::string& bytes) {
  return QuoteBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::string LowerHex(const std::uint8_t* bytes, std::size_t size) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0xF];
  }
  return out;
}

std::string LowerHex(const std::vector<std::uint8_t>& bytes) { return LowerHex(bytes.data(), bytes.size()); }

std::string Hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

TraceLine::TraceLine(const char* op) : m_op(op) { m_text = "{\"op\":" + QuoteBytes(m_op); }

TraceLine& TraceLine::Field(const char* field) {
  m_text += ",";
  m_text += QuoteBytes(field);
  m_text += ":";
  return *this;
}

TraceLine& TraceLine::Text(const char* field, const std::string& bytes) {
  Field(field);
  m_text += QuoteBytes(bytes);
  return *this;
}

TraceLine& TraceLine::Number(const char* field, std::int64_t value) {
  Field(field);
  m_text += std::to_string(value);
  return *this;
}

TraceLine& TraceLine::Bool(const char* field, bool value) {
  Field(field);
  m_text += value ? "true" : "false";
  return *this;
}

TraceLine& TraceLine::Hex(const char* field, std::uint32_t value) {
  Field(field);
  m_text += "\"" + Hex32(value) + "\"";
  return *this;
}

TraceLine& TraceLine::HexBytes(const char* field, const std::vector<std::uint8_t>& bytes) {
  Field(field);
  m_text += "\"" + LowerHex(bytes) + "\"";
  return *this;
}

TraceLine& TraceLine::Json(const char* field, const std::string& json) {
  Field(field);
  m_text += json;
  return *this;
}

}  // namespace vornel::sim
