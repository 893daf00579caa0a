// The JSON reader of `vornel diff`: machine files and `vornel --json` outputs as values. Texts
// keep every character: as UTF-8, with a way back to bytes for the files whose characters
// U+0000..U+00FF stand for bytes (machine files, `--json=1`).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vornel::inspect::diff {

struct JsonValue {
  enum class Type { Null, Bool, Number, String, Array, Object };
  Type type = Type::Null;
  bool truth = false;
  std::string text;  // a string as UTF-8, a number's literal
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;  // in file order

  bool Is(Type t) const { return type == t; }
  // The member `key`, or null when there is none (or this is no object).
  const JsonValue* Find(const std::string& key) const;
  // A member's string, or an empty text.
  std::string StringOf(const std::string& key) const;
};

// One JSON value surrounded by white space only; nullopt with `error` ("line L: ...") else.
// Nesting is limited, so no input can exhaust the stack.
std::optional<JsonValue> ParseJson(const std::string& text, std::string& error);

// The bytes a string stands for where characters U+0000..U+00FF are bytes; a character above
// U+00FF stays as its UTF-8.
std::string Latin1Bytes(const std::string& utf8);

}  // namespace vornel::inspect::diff
