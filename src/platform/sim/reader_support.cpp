// Field paths, field checks and the value readers shared by every section of the
// machine-file reader.
#include "platform/sim/reader_support.h"

#include <cctype>
#include <limits>

#include "text/ascii_text.h"

namespace vornel::sim::reader {
namespace {

// Converts single JSON values to C++ types and throws FieldError, through Fail, at the first value
// that does not fit. Callers extend the path with Child, Index or Key as they descend, and the
// readers only report it. Numbers are parsed in one place, Magnitude, as a sign and a 64-bit size;
// Integer adds the bounds and the narrower readers choose them. Byte strings build on Text, which
// first ensures that characters fit in a byte.
constexpr char kNumberExpected[] = "expected a number or 0x hex string";

const char* TypeName(const Value& value) {
  switch (value.type) {
    case Value::Type::Null: return "null";
    case Value::Type::Bool: return "a boolean";
    case Value::Type::Number: return "a number";
    case Value::Type::String: return "a string";
    case Value::Type::Array: return "an array";
    case Value::Type::Object: return "an object";
  }
  return "a value";
}

// The value of a number literal or a 0x string as a signed 128-bit-safe pair: `negative` and
// the magnitude. Fails on fractions, exponents, and magnitudes beyond 64 bits.
void Magnitude(const Value& value, const std::string& path, bool& negative, std::uint64_t& magnitude) {
  negative = false;
  magnitude = 0;
  if (value.Is(Value::Type::String)) {
    const std::string& s = value.string;
    // The length test comes first, so the index accesses are in range and "0x" without digits
    // fails. A sign is not accepted in this form.
    if (value.wide || s.size() < 3 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) Fail(path, kNumberExpected);
    std::size_t i = 2;
    while (i < s.size() && s[i] == '0') ++i;
    // Leading zeros do not count towards the limit. Sixteen significant digits fill 64 bits
    // exactly, so the multiplication below cannot overflow.
    if (s.size() - i > 16) Fail(path, "number out of range");
    for (std::size_t j = 2; j < s.size(); ++j) {
      const int digit = AsciiHexDigitValue(s[j]);
      if (digit < 0) Fail(path, kNumberExpected);
      magnitude = magnitude * 16 + static_cast<std::uint64_t>(digit);
    }
    return;
  }
  if (!value.Is(Value::Type::Number)) Fail(path, kNumberExpected);
  const std::string& n = value.number;
  std::size_t i = 0;
  if (n[0] == '-') {
    negative = true;
    i = 1;
  }
  for (; i < n.size(); ++i) {
    // A decimal point or exponent stops here, so 2.0 and 1e3 are rejected although their values
    // are whole.
    if (n[i] < '0' || n[i] > '9') Fail(path, "expected a whole number");
    const auto digit = static_cast<std::uint64_t>(n[i] - '0');
    // Tests before multiplying, as the product could wrap. With magnitude 1844674407370955161 a
    // next digit 5 passes and gives the largest 64-bit value; a 6 lowers the bound to
    // 1844674407370955160 and fails.
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) Fail(path, "number out of range");
    magnitude = magnitude * 10 + digit;
  }
  // Turns -0 into plain 0, so that unsigned readers accept it.
  if (negative && magnitude == 0) negative = false;
}

}  // namespace

// An empty path stands for the top level and is shown as "machine".
void Fail(const std::string& path, const std::string& message) {
  throw FieldError((path.empty() ? std::string("machine") : path) + ": " + message);
}

std::string Child(const std::string& path, const std::string& field) {
  return path.empty() ? field : path + "." + field;
}

std::string Index(const std::string& path, std::size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

std::string Key(const std::string& path, const std::string& key) {
  std::string quoted;
  for (const char c : key) {
    // As a plain char, a byte from 0x80 up may be negative, which would break the comparison and
    // the table index below.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte > 0x7E) {
      static const char kHex[] = "0123456789abcdef";
      quoted += "\\u00";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 0xF];
    } else {
      quoted += c;
    }
  }
  return path + "[\"" + quoted + "\"]";
}

// Rejects unknown names only. An absent field passes, so a caller that requires one must check for
// it.
void ExpectFields(const Value& value, const std::string& path, std::initializer_list<const char*> allowed) {
  if (!value.Is(Value::Type::Object)) Fail(path, std::string("expected an object, found ") + TypeName(value));
  for (const auto& member : value.object) {
    bool known = false;
    for (const char* name : allowed) known = known || member.first == name;
    if (!known) Fail(Child(path, member.first), "unknown field");
  }
}

void ExpectArray(const Value& value, const std::string& path) {
  if (!value.Is(Value::Type::Array)) Fail(path, std::string("expected an array, found ") + TypeName(value));
}

// `maximum` must not be negative, because it is compared as an unsigned number.
std::int64_t Integer(const Value& value, const std::string& path, std::int64_t minimum, std::int64_t maximum) {
  bool negative = false;
  std::uint64_t magnitude = 0;
  Magnitude(value, path, negative, magnitude);
  if (negative) {
    const auto limit = static_cast<std::uint64_t>(-(minimum + 1)) + 1;  // |minimum| without overflow
    if (minimum >= 0 || magnitude > limit) Fail(path, "number out of range");
    // At the limit `minimum` is returned directly: for the lowest 64-bit value, the magnitude
    // would not fit in the signed type before negation.
    return magnitude == limit ? minimum : -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > static_cast<std::uint64_t>(maximum)) Fail(path, "number out of range");
  return static_cast<std::int64_t>(magnitude);
}

// Bypasses Integer, whose signed result could not hold values from 2^63 up.
std::uint64_t Unsigned64(const Value& value, const std::string& path) {
  bool negative = false;
  std::uint64_t magnitude = 0;
  Magnitude(value, path, negative, magnitude);
  if (negative) Fail(path, "number out of range");
  return magnitude;
}

std::uint32_t Unsigned32(const Value& value, const std::string& path) {
  return static_cast<std::uint32_t>(Integer(value, path, 0, 0xFFFFFFFFll));
}

std::uint16_t Unsigned16(const Value& value, const std::string& path) {
  return static_cast<std::uint16_t>(Integer(value, path, 0, 0xFFFF));
}

std::uint8_t Unsigned8(const Value& value, const std::string& path) {
  return static_cast<std::uint8_t>(Integer(value, path, 0, 0xFF));
}

std::int32_t Result32(const Value& value, const std::string& path) { return Signed32(value, path); }

std::int32_t Signed32(const Value& value, const std::string& path) {
  // The range spans both spellings, and the casts keep the low 32 bits: 0x80004005 and -2147467259
  // give the same result, as do 4294967295 and -1.
  const std::int64_t n = Integer(value, path, -2147483648ll, 0xFFFFFFFFll);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
}

bool Boolean(const Value& value, const std::string& path) {
  if (!value.Is(Value::Type::Bool)) Fail(path, std::string("expected true or false, found ") + TypeName(value));
  return value.boolean;
}

std::string Text(const Value& value, const std::string& path) {
  if (!value.Is(Value::Type::String)) Fail(path, std::string("expected a text, found ") + TypeName(value));
  if (value.wide) Fail(path, "a text holds a character above U+00FF");
  return value.string;
}

// Takes bare digits with no prefix or separators: "1f" gives 1 * 16 + 15 = 31. An empty text gives
// no bytes.
Bytes HexBytes(const Value& value, const std::string& path) {
  const std::string digits = Text(value, path);
  // An even length also keeps the access to digits[i + 1] in range.
  if (digits.size() % 2 != 0) Fail(path, "expected hex digits, two a byte");
  Bytes bytes;
  bytes.reserve(digits.size() / 2);
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int high = AsciiHexDigitValue(digits[i]);
    const int low = AsciiHexDigitValue(digits[i + 1]);
    if (high < 0 || low < 0) Fail(path, "expected hex digits, two a byte");
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

Bytes TextOrHex(const Value& value, const std::string& path, bool* isText) {
  if (value.Is(Value::Type::Object)) {
    ExpectFields(value, path, {"hex"});
    const Value* hex = value.Find("hex");
    // ExpectFields lets an empty object through, so the field's presence is tested here before it
    // is dereferenced.
    if (hex == nullptr) Fail(Child(path, "hex"), "missing");
    if (isText != nullptr) *isText = false;
    return HexBytes(*hex, Child(path, "hex"));
  }
  if (!value.Is(Value::Type::String)) {
    Fail(path, std::string("expected a text or {\"hex\": ...}, found ") + TypeName(value));
  }
  // `isText` may be null when the caller does not need the form.
  if (isText != nullptr) *isText = true;
  const std::string text = Text(value, path);
  return Bytes(text.begin(), text.end());
}

// Changes only a to z, independent of locale; bytes above ASCII stay as they are.
std::string UpperAscii(const std::string& text) {
  std::string upper = text;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

bool SameName(const std::string& a, const std::string& b) { return UpperAscii(a) == UpperAscii(b); }

std::uint32_t DottedAddress(const std::string& text, const std::string& path) {
  std::uint32_t address = 0;
  std::size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (pos >= text.size() || text[pos] != '.') Fail(path, "expected an IPv4 address such as 192.168.0.7");
      ++pos;
    }
    std::size_t start = pos;
    std::uint32_t number = 0;
    // Stops after three digits, which bounds the number at 999. A fourth digit is then met where a
    // dot or the end is due and fails.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3) {
      number = number * 10 + static_cast<std::uint32_t>(text[pos] - '0');
      ++pos;
    }
    if (pos == start || number > 255) Fail(path, "expected an IPv4 address such as 192.168.0.7");
    address = (address << 8) | number;
  }
  if (pos != text.size()) Fail(path, "expected an IPv4 address such as 192.168.0.7");
  return address;
}

}  // namespace vornel::sim::reader
