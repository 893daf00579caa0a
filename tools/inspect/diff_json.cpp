// A small recursive-descent JSON reader (RFC 8259) for the files `vornel diff` compares.
#include "inspect/diff_json.h"

#include <cstdint>

#include "text/ascii_text.h"

namespace vornel::inspect::diff {
namespace {

// The outermost value has depth 0 and Value refuses a depth above this, so 65 levels pass: 64
// nested arrays may hold a number, and a 65th array has to be empty.
constexpr int kDeepest = 64;

// Writes 1 to 4 bytes by the size of the code point, the lead byte carrying the top bits and the
// rest six bits apiece. U+00E9 gives C3 A9, U+20AC gives E2 82 AC. It checks no range itself:
// String hands it no surrogate, and a joined pair reaches at most U+10FFFF.
void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// One cursor, m_at, moves forward through the text and is shared by all the methods. Object,
// Array, Number and String start on the first character of their piece and leave the cursor just
// past its last one. A false return means Fail has set the message, and callers pass it straight
// up to Document.
class Reader {
 public:
  explicit Reader(const std::string& text) : m_text(text) {}

  std::optional<JsonValue> Document(std::string& error) {
    JsonValue value;
    // Inside the brackets the comma operator first skips trailing white space, then demands the
    // end of the text. Without that test, "1 2" would be read as 1.
    const bool ok = Value(value, 0) && (Space(), m_at == m_text.size() || Fail("text after the value"));
    if (!ok) {
      // The cursor still stands where reading stopped, so Line can be worked out here, on failure
      // alone, instead of being tracked along the way.
      error = "line " + std::to_string(Line()) + ": " + m_error;
      return std::nullopt;
    }
    return value;
  }

 private:
  bool Fail(const char* what) {
    if (m_error.empty()) m_error = what;
    return false;
  }
  std::size_t Line() const {
    std::size_t line = 1;
    for (std::size_t i = 0; i < m_at && i < m_text.size(); ++i) line += m_text[i] == '\n';
    return line;
  }
  void Space() {
    while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' || m_text[m_at] == '\r')) ++m_at;
  }
  bool Literal(const char* word) {
    // What follows the word is left to the caller: in "truex" the word matches, and the x is then
    // refused as text after the value or as a missing comma or bracket.
    for (std::size_t i = 0; word[i] != '\0'; ++i, ++m_at) {
      if (m_at >= m_text.size() || m_text[m_at] != word[i]) return Fail("unknown word");
    }
    return true;
  }

  bool Value(JsonValue& out, int depth) {
    if (depth > kDeepest) return Fail("nested too deeply");
    Space();
    if (m_at >= m_text.size()) return Fail("a value is missing");
    const char c = m_text[m_at];
    if (c == '{') return Object(out, depth);
    if (c == '[') return Array(out, depth);
    if (c == '"') {
      out.type = JsonValue::Type::String;
      return String(out.text);
    }
    if (c == 't' || c == 'f') {
      out.type = JsonValue::Type::Bool;
      out.truth = c == 't';
      return Literal(c == 't' ? "true" : "false");
    }
    // The type needs no setting here: the three callers pass a freshly made value, which starts as
    // Null.
    if (c == 'n') return Literal("null");
    // Anything else lands here, stray punctuation included. In "[1,]" the bracket after the comma
    // has no digit, so Number refuses it with "unknown value".
    return Number(out);
  }

  bool Object(JsonValue& out, int depth) {
    out.type = JsonValue::Type::Object;
    ++m_at;
    Space();
    if (m_at < m_text.size() && m_text[m_at] == '}') return ++m_at, true;
    for (;;) {
      Space();
      if (m_at >= m_text.size() || m_text[m_at] != '"') return Fail("expected a name in quotes");
      std::string key;
      if (!String(key)) return false;
      if (out.Find(key) != nullptr) return Fail("a name given twice");
      Space();
      if (m_at >= m_text.size() || m_text[m_at] != ':') return Fail("expected ':'");
      ++m_at;
      // The member goes in before its value is read, so the value is built in place. The reference
      // to back() holds during the recursion because nested values grow their own lists, not this
      // one.
      out.members.emplace_back(std::move(key), JsonValue{});
      if (!Value(out.members.back().second, depth + 1)) return false;
      Space();
      if (m_at < m_text.size() && m_text[m_at] == ',') {
        ++m_at;
        continue;
      }
      if (m_at < m_text.size() && m_text[m_at] == '}') return ++m_at, true;
      return Fail("expected ',' or '}'");
    }
  }

  bool Array(JsonValue& out, int depth) {
    out.type = JsonValue::Type::Array;
    ++m_at;
    Space();
    if (m_at < m_text.size() && m_text[m_at] == ']') return ++m_at, true;
    for (;;) {
      out.items.emplace_back();
      if (!Value(out.items.back(), depth + 1)) return false;
      Space();
      if (m_at < m_text.size() && m_text[m_at] == ',') {
        ++m_at;
        continue;
      }
      if (m_at < m_text.size() && m_text[m_at] == ']') return ++m_at, true;
      return Fail("expected ',' or ']'");
    }
  }

  bool Number(JsonValue& out) {
    out.type = JsonValue::Type::Number;
    const std::size_t start = m_at;
    if (m_at < m_text.size() && m_text[m_at] == '-') ++m_at;
    std::size_t digits = 0;
    while (m_at < m_text.size() && ((m_text[m_at] >= '0' && m_text[m_at] <= '9') || m_text[m_at] == '.' ||
                                    m_text[m_at] == 'e' || m_text[m_at] == 'E' || m_text[m_at] == '+' ||
                                    (m_text[m_at] == '-' && m_at > start))) {
      digits += m_text[m_at] >= '0' && m_text[m_at] <= '9';
      ++m_at;
    }
    if (digits == 0) return Fail("unknown value");
    // The literal is kept as written rather than converted, so a 64-bit number such as
    // 18446744073709551615 loses no digits to a double.
    out.text = m_text.substr(start, m_at - start);
    return true;
  }

  bool Hex4(std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i, ++m_at) {
      if (m_at >= m_text.size()) return Fail("a short \\u escape");
      const char c = m_text[m_at];
      const int digit = AsciiHexDigitValue(c);
      if (digit < 0) return Fail("a bad \\u escape");
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
  }

  bool String(std::string& out) {
    ++m_at;  // the opening quote
    for (;;) {
      if (m_at >= m_text.size()) return Fail("a text without its closing quote");
      // Unsigned, because a UTF-8 byte of 0x80 or more would be negative in a signed char and fail
      // the control character test below.
      const auto c = static_cast<unsigned char>(m_text[m_at++]);
      if (c == '"') return true;
      if (c < 0x20) return Fail("a control character in a text");
      if (c != '\\') {
        out += static_cast<char>(c);  // UTF-8 bytes pass as they are
        continue;
      }
      if (m_at >= m_text.size()) return Fail("a text without its closing quote");
      const char e = m_text[m_at++];
      std::uint32_t code = 0;
      switch (e) {
        case '"': case '\\': case '/': out += e; continue;
        case 'b': out += '\b'; continue;
        case 'f': out += '\f'; continue;
        case 'n': out += '\n'; continue;
        case 'r': out += '\r'; continue;
        case 't': out += '\t'; continue;
        case 'u':
          if (!Hex4(code)) return false;
          if (code >= 0xD800 && code <= 0xDBFF) {
            std::uint32_t low = 0;
            if (m_at + 1 >= m_text.size() || m_text[m_at] != '\\' || m_text[m_at + 1] != 'u') return Fail("an unpaired surrogate");
            m_at += 2;
            if (!Hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return Fail("an unpaired surrogate");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return Fail("an unpaired surrogate");
          }
          AppendUtf8(out, code);
          continue;
        default: return Fail("an unknown escape in a text");
      }
    }
  }

  // Borrowed, not copied: the text has to outlive the reader. In ParseJson the reader is a
  // temporary that ends with the call.
  const std::string& m_text;
  std::size_t m_at = 0;
  std::string m_error;
};

}  // namespace

const JsonValue* JsonValue::Find(const std::string& key) const {
  for (const auto& [name, value] : members) {
    if (name == key) return &value;
  }
  return nullptr;
}

// A missing member, one of another type and an empty string all give the same empty text; use Find
// where the difference matters.
std::string JsonValue::StringOf(const std::string& key) const {
  const JsonValue* value = Find(key);
  return value != nullptr && value->Is(Type::String) ? value->text : std::string();
}

std::optional<JsonValue> ParseJson(const std::string& text, std::string& error) { return Reader(text).Document(error); }

std::string Latin1Bytes(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // C2 and C3 are the lead bytes of U+0080 to U+00FF. For C3 A9, (3 << 6) | 0x29 gives the
    // single byte E9. Longer sequences contain neither value, so their bytes pass through
    // unchanged below.
    if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
      out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace vornel::inspect::diff
