// The JSON reader of machine files: a recursive descent over RFC 8259, with UTF-8 input,
// \u escapes (surrogate pairs included) and a depth limit so a hostile file cannot exhaust
// the stack.
#include "platform/sim/json.h"

#include <atomic>
#include <cstdint>

#include "text/ascii_text.h"

namespace vornel::sim::json {
namespace {

// Turns a JSON text into a tree of Value nodes, or into one error message carrying its line and
// column. Parse builds a Parser and calls Run, which reads one value through ParseValue and then
// insists that only white space is left. ParseValue picks a reader from the first character, and
// the object and array readers call back into it one level deeper. The readers share the cursor
// m_pos and report trouble by returning false after Fail has filled m_error, so a caller passes
// false straight up. NameSet backs the check for repeated field names.
constexpr int kMaxDepth = 200;

class Parser {
 public:
  explicit Parser(const std::string& text) : m_text(text) {}

  ParseResult Run() {
    ParseResult result;
    SkipSpace();
    Value value;
    if (!ParseValue(value, 0)) {
      result.error = m_error;
      return result;
    }
    SkipSpace();
    if (m_pos != m_text.size()) {
      Fail("unexpected text after the value");
      result.error = m_error;
      return result;
    }
    result.value = std::move(value);
    return result;
  }

 private:
  // Keeps the first message only, so a later call cannot replace the most precise one. The place
  // is worked out from m_pos at the time of the call, which is why callers move the cursor before
  // failing. Columns count bytes, so a two-byte UTF-8 character advances the column by 2. Returns
  // false so that callers can write `return Fail(...)`.
  bool Fail(const std::string& message) {
    if (!m_error.empty()) return false;
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < m_pos && i < m_text.size(); ++i) {
      if (m_text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    m_error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
    return false;
  }

  bool AtEnd() const { return m_pos >= m_text.size(); }
  // The '\0' given at the end matches no JSON token, so most callers need no end check of their
  // own. A NUL byte in the text looks the same, and AtEnd tells the two apart.
  char Peek() const { return AtEnd() ? '\0' : m_text[m_pos]; }

  void SkipSpace() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++m_pos;
  }

  // Moves the cursor only on a full match, so ParseValue can try one word after another from the
  // same place. What follows the word is left to the caller: "truex" matches "true" and then fails
  // on the "x".
  bool Literal(const char* word) {
    std::size_t i = 0;
    for (; word[i] != '\0'; ++i) {
      if (m_pos + i >= m_text.size() || m_text[m_pos + i] != word[i]) return false;
    }
    m_pos += i;
    return true;
  }

  bool ParseValue(Value& out, int depth) {
    // The outermost value has depth 0, so a number inside 200 arrays sits at depth 200 and is
    // read, while one inside 201 arrays is refused. The test comes before any recursion, which
    // bounds the stack used.
    if (depth > kMaxDepth) return Fail("nesting deeper than " + std::to_string(kMaxDepth));
    if (AtEnd()) return Fail("expected a value, found the end of the file");
    const char c = Peek();
    if (c == '{') return ParseObject(out, depth);
    if (c == '[') return ParseArray(out, depth);
    if (c == '"') {
      out.type = Value::Type::String;
      return ParseString(out.string, out.wide);
    }
    if (c == '-' || (c >= '0' && c <= '9')) return ParseNumber(out);
    if (Literal("true")) {
      out.type = Value::Type::Bool;
      out.boolean = true;
      return true;
    }
    if (Literal("false")) {
      out.type = Value::Type::Bool;
      out.boolean = false;
      return true;
    }
    if (Literal("null")) {
      out.type = Value::Type::Null;
      return true;
    }
    return Fail("expected a value");
  }

  bool ParseObject(Value& out, int depth) {
    out.type = Value::Type::Object;
    ++m_pos;  // '{'
    SkipSpace();
    if (Peek() == '}') {
      ++m_pos;
      return true;
    }
    NameSet names;
    for (;;) {
      SkipSpace();
      if (Peek() != '"') return Fail("expected a field name in double quotes");
      const std::size_t keyPos = m_pos;
      std::string key;
      bool wide = false;
      if (!ParseString(key, wide)) return false;
      if (wide) {
        // Steps back to the opening quote, so that the error points at the name and not at the
        // text after it.
        m_pos = keyPos;
        return Fail("a field name holds a character above U+00FF");
      }
      // The set keeps its own copy of the key, which leaves the original free to be moved into
      // out.object below.
      if (!names.Insert(key)) {
        m_pos = keyPos;
        return Fail("duplicate field \"" + key + "\"");
      }
      SkipSpace();
      if (Peek() != ':') return Fail("expected ':' after a field name");
      ++m_pos;
      SkipSpace();
      Value member;
      if (!ParseValue(member, depth + 1)) return false;
      out.object.emplace_back(std::move(key), std::move(member));
      SkipSpace();
      // After a comma the loop demands another name in quotes, so {"a":1,} fails at the closing
      // brace.
      if (Peek() == ',') {
        ++m_pos;
        continue;
      }
      if (Peek() == '}') {
        ++m_pos;
        return true;
      }
      return Fail("expected ',' or '}' in an object");
    }
  }

  bool ParseArray(Value& out, int depth) {
    out.type = Value::Type::Array;
    ++m_pos;  // '['
    SkipSpace();
    if (Peek() == ']') {
      ++m_pos;
      return true;
    }
    for (;;) {
      SkipSpace();
      Value element;
      if (!ParseValue(element, depth + 1)) return false;
      out.array.push_back(std::move(element));
      SkipSpace();
      // A comma must be followed by another element: [1,] fails because ParseValue finds ']' where
      // a value should start.
      if (Peek() == ',') {
        ++m_pos;
        continue;
      }
      if (Peek() == ']') {
        ++m_pos;
        return true;
      }
      return Fail("expected ',' or ']' in an array");
    }
  }

  bool ParseNumber(Value& out) {
    // Checks the grammar only and keeps the literal, so no range or precision is lost here. A
    // leading zero ends the integer part: for "01" this returns "0", and the caller then rejects
    // the leftover "1".
    const std::size_t start = m_pos;
    if (Peek() == '-') ++m_pos;
    if (Peek() == '0') {
      ++m_pos;
    } else if (Peek() >= '1' && Peek() <= '9') {
      while (Peek() >= '0' && Peek() <= '9') ++m_pos;
    } else {
      return Fail("malformed number");
    }
    if (Peek() == '.') {
      ++m_pos;
      if (!(Peek() >= '0' && Peek() <= '9')) return Fail("malformed number");
      while (Peek() >= '0' && Peek() <= '9') ++m_pos;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++m_pos;
      if (Peek() == '+' || Peek() == '-') ++m_pos;
      if (!(Peek() >= '0' && Peek() <= '9')) return Fail("malformed number");
      while (Peek() >= '0' && Peek() <= '9') ++m_pos;
    }
    out.type = Value::Type::Number;
    out.number = m_text.substr(start, m_pos - start);
    return true;
  }

  bool ParseHex4(std::uint32_t& unit) {
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = AtEnd() ? -1 : AsciiHexDigitValue(Peek());
      if (digit < 0) return Fail("expected four hex digits after \\u");
      unit = unit * 16 + static_cast<std::uint32_t>(digit);
      ++m_pos;
    }
    return true;
  }

  // One UTF-8 encoded character of the file; false on a malformed sequence.
  bool DecodeUtf8(std::uint32_t& codePoint) {
    // The lead byte gives the sequence length, its own payload bits and the smallest code point
    // that needs that length. For C3 A9 the payload is 3, one more byte follows, and (3 << 6) |
    // 0x29 gives 0xE9.
    const auto lead = static_cast<unsigned char>(Peek());
    int extra = 0;
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
      codePoint = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      codePoint = lead & 0x1Fu;
      extra = 1;
      minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      codePoint = lead & 0x0Fu;
      extra = 2;
      minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      codePoint = lead & 0x07u;
      extra = 3;
      minimum = 0x10000;
    } else {
      return Fail("malformed UTF-8");
    }
    ++m_pos;
    for (int i = 0; i < extra; ++i) {
      const auto next = static_cast<unsigned char>(Peek());
      if (AtEnd() || (next & 0xC0) != 0x80) return Fail("malformed UTF-8");
      codePoint = (codePoint << 6) | (next & 0x3Fu);
      ++m_pos;
    }
    // The minimum refuses overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
    // reach. Surrogates and values past U+10FFFF are not characters either.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
      return Fail("malformed UTF-8");
    }
    return true;
  }

  bool ParseString(std::string& out, bool& wide) {
    ++m_pos;  // opening quote
    for (;;) {
      if (AtEnd()) return Fail("unterminated string");
      const char c = Peek();
      std::uint32_t codePoint = 0;
      if (c == '"') {
        ++m_pos;
        return true;
      }
      // The cast matters where char is signed, since bytes from 0x80 up would otherwise be
      // negative and count as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in a string (write it as \\u00XX)");
      if (c == '\\') {
        ++m_pos;
        if (AtEnd()) return Fail("unterminated string");
        const char e = Peek();
        ++m_pos;
        switch (e) {
          case '"': codePoint = '"'; break;
          case '\\': codePoint = '\\'; break;
          case '/': codePoint = '/'; break;
          case 'b': codePoint = 0x08; break;
          case 'f': codePoint = 0x0C; break;
          case 'n': codePoint = 0x0A; break;
          case 'r': codePoint = 0x0D; break;
          case 't': codePoint = 0x09; break;
          case 'u': {
            if (!ParseHex4(codePoint)) return false;
            if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
              std::uint32_t low = 0;
              if (!(Peek() == '\\' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == 'u')) {
                return Fail("unpaired surrogate in \\u escape");
              }
              m_pos += 2;
              if (!ParseHex4(low)) return false;
              if (low < 0xDC00 || low > 0xDFFF) return Fail("unpaired surrogate in \\u escape");
              // Each half carries ten bits above the 0x10000 base: D83D and DE00 give 0x10000 +
              // 0xF400 + 0x200 = 0x1F600.
              codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
            } else if (codePoint >= 0xDC00 && codePoint <= 0xDFFF) {
              return Fail("unpaired surrogate in \\u escape");
            }
            break;
          }
          default:
            // The cursor is already past the escape letter; going back makes the error point at
            // it.
            --m_pos;
            return Fail("unknown escape in a string");
        }
      } else if (!DecodeUtf8(codePoint)) {
        return false;
      }
      // A character that does not fit a byte is dropped and only marks the string, so `out` is
      // then incomplete. Reading goes on, which still finds syntax errors later in the text.
      if (codePoint > 0xFF) {
        wide = true;
      } else {
        out.push_back(static_cast<char>(codePoint));
      }
    }
  }

  const std::string& m_text;
  std::size_t m_pos = 0;
  std::string m_error;
};

}  // namespace

namespace {
std::atomic<std::uint64_t> g_nameComparisons{0};
}  // namespace

bool NameSet::Counted::operator()(const std::string& a, const std::string& b) const {
  // Relaxed order is enough because the counter guards no other data; only the total matters.
  g_nameComparisons.fetch_add(1, std::memory_order_relaxed);
  return a < b;
}

bool NameSet::Insert(const std::string& name) {
  if (m_comparison == Case::Exact) return m_names.insert(name).second;
  // Folding before the insert makes "Abc" and "aBC" the same stored key, "ABC". Only a to z
  // change, so bytes from 0x80 up must match exactly.
  std::string folded = name;
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return m_names.insert(std::move(folded)).second;
}

std::uint64_t NameSet::Comparisons() { return g_nameComparisons.load(std::memory_order_relaxed); }

// Scans in file order, so the cost grows with the number of members. The pointer leads into this
// Value and lasts only as long as `object` is left unchanged. Null means that the key is absent; a
// member whose value is JSON null gives a pointer to a Value of type Null.
const Value* Value::Find(const std::string& key) const {
  for (const auto& member : object) {
    if (member.first == key) return &member.second;
  }
  return nullptr;
}

ParseResult Parse(const std::string& text) { return Parser(text).Run(); }

}  // namespace vornel::sim::json
