// Building trace lines and quoting bytes as JSON.
#include "platform/sim/trace.h"

#include <cstdio>
#include <cstring>

namespace vornel::sim {

namespace {

// Builds a trace line as JSON text, piece by piece, in one string. The constructor writes the
// opening brace and the "op" field, each typed method appends a field through Add, and Finish
// supplies the closing brace on a copy. A failure along the way sets m_lost, which turns later
// additions into no-ops and makes State::Emit drop the line.
constexpr char kHexDigits[] = "0123456789abcdef";
// Room for a whole line of the common operations, so building one takes a single allocation.
constexpr std::size_t kLineRoom = 192;

void AppendQuoted(std::string& out, const std::uint8_t* bytes, std::size_t size) {
  out += '"';
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = bytes[i];
    if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
    } else if (b >= 0x20 && b <= 0x7E) {
      out += static_cast<char>(b);
    } else {
      out += "\\u00";
      out += kHexDigits[b >> 4];
      out += kHexDigits[b & 0xF];
    }
  }
  out += '"';
}

void AppendQuoted(std::string& out, const char* text) {
  AppendQuoted(out, reinterpret_cast<const std::uint8_t*>(text), std::strlen(text));
}

void AppendHex(std::string& out, const std::uint8_t* bytes, std::size_t size) {
  out += '"';
  for (std::size_t i = 0; i < size; ++i) {
    out += kHexDigits[bytes[i] >> 4];
    out += kHexDigits[bytes[i] & 0xF];
  }
  out += '"';
}

}  // namespace

std::string QuoteBytes(const std::uint8_t* bytes, std::size_t size) {
  std::string out;
  AppendQuoted(out, bytes, size);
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
  // Ten characters and the terminating null need 11 bytes.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Keeps the pointer, not a copy, so the name must outlive the line; string literals do.
TraceLine::TraceLine(const char* op) noexcept : m_op(op) {
  try {
    m_text.reserve(kLineRoom);
    m_text += "{\"op\":";
    AppendQuoted(m_text, op);
  } catch (...) {
    m_lost = true;
  }
}

template <typename Write>
TraceLine& TraceLine::Add(const char* field, Write write) noexcept {
  // A lost line may end in the middle of a field, so nothing more is added to it.
  if (m_lost) return *this;
  try {
    // The comma needs no check for a first field, because the constructor has already written
    // "op".
    m_text += ',';
    AppendQuoted(m_text, field);
    m_text += ':';
    write(m_text);
  } catch (...) {
    m_lost = true;
  }
  return *this;
}

TraceLine& TraceLine::Text(const char* field, const std::string& bytes) noexcept {
  return Add(field, [&](std::string& out) {
    AppendQuoted(out, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  });
}

TraceLine& TraceLine::Text(const char* field, const char* text) noexcept {
  return Add(field, [&](std::string& out) { AppendQuoted(out, text); });
}

TraceLine& TraceLine::Number(const char* field, std::int64_t value) noexcept {
  return Add(field, [&](std::string& out) {
    // The longest value, -9223372036854775808, takes 20 characters and the null.
    char digits[24];
    std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
    out += digits;
  });
}

TraceLine& TraceLine::Bool(const char* field, bool value) noexcept {
  return Add(field, [&](std::string& out) { out += value ? "true" : "false"; });
}

TraceLine& TraceLine::Hex(const char* field, std::uint32_t value) noexcept {
  return Add(field, [&](std::string& out) {
    char digits[16];
    // Quoted, because JSON has no hexadecimal numbers.
    std::snprintf(digits, sizeof digits, "\"0x%08X\"", value);
    out += digits;
  });
}

TraceLine& TraceLine::HexBytes(const char* field, const std::vector<std::uint8_t>& bytes) noexcept {
  return Add(field, [&](std::string& out) { AppendHex(out, bytes.data(), bytes.size()); });
}

TraceLine& TraceLine::HexBytes(const char* field, const std::uint8_t* bytes, std::size_t size) noexcept {
  return Add(field, [&](std::string& out) { AppendHex(out, bytes, size); });
}

TraceLine& TraceLine::Json(const char* field, const std::string& json) noexcept {
  // Goes in unescaped, so the caller must pass a complete, valid JSON value, as the address list
  // of gethostbyname does.
  return Add(field, [&](std::string& out) { out += json; });
}

}  // namespace vornel::sim
