// A small JSON reader for machine files. Strings keep their characters as bytes where every
// character is U+0000..U+00FF; a string holding a character above U+00FF is marked `wide` so
// the machine-file reader can reject it naming the field. Numbers keep their literal text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vornel::sim::json {

// The names seen so far in one object or list, for the checks against a name given twice.
// Lookups take logarithmic time, so a file with a hundred thousand registry keys reads in
// time proportional to its size. Every comparison of two names is counted (process-wide),
// so a test can show that growth without timing anything.
class NameSet {
 public:
  enum class Case { Exact, IgnoreAscii };  // IgnoreAscii: as Windows compares names
  explicit NameSet(Case comparison = Case::Exact) : m_comparison(comparison) {}
  // False when the name (or, ignoring case, one like it) is already in the set.
  bool Insert(const std::string& name);
  static std::uint64_t Comparisons();

 private:
  struct Counted {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  Case m_comparison;
  std::set<std::string, Counted> m_names;
};

struct Value {
  enum class Type { Null, Bool, Number, String, Array, Object };
  Type type = Type::Null;
  bool boolean = false;
  std::string number;  // the literal, e.g. "-12" or "4.5e3"
  std::string string;  // bytes (characters U+0000..U+00FF); meaningless when `wide`
  bool wide = false;   // the string held a character above U+00FF
  std::vector<Value> array;
  std::vector<std::pair<std::string, Value>> object;  // in file order; keys are unique

  bool Is(Type t) const { return type == t; }
  const Value* Find(const std::string& key) const;
};

struct ParseResult {
  std::optional<Value> value;
  std::string error;  // "line L, column C: ..." when value is empty
};

// Parses one JSON text (RFC 8259): exactly one value, surrounded by white space only.
// Duplicate keys in an object are an error, and so is a key holding a character above U+00FF
// (keys name fields, registry paths, devices and queries, all of them byte texts).
ParseResult Parse(const std::string& text);

}  // namespace vornel::sim::json
