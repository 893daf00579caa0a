// CRegExp: a compiled pattern with the subject and spans of its latest match, the form in
// which the rest of the library uses the regular-expression engine. Engine errors become
// CRegExpException; the library's own users catch it, so it never crosses an export.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "text/regexp_engine.h"

namespace vornel {

class CRegExpException {
 public:
  explicit CRegExpException(int32_t code) : m_code(code) {}

  int32_t Code() const { return m_code; }
  // The engine's fixed description of the code.
  std::string Description() const { return RegexpErrorDescription(m_code); }

 private:
  int32_t m_code;
};

class CRegExp {
 public:
  // Compiles pattern; throws CRegExpException when the engine rejects it (-1 for null).
  explicit CRegExp(const char* pattern);
  explicit CRegExp(const std::string& pattern) : CRegExp(pattern.c_str()) {}
  ~CRegExp();
  CRegExp(const CRegExp&) = delete;
  CRegExp& operator=(const CRegExp&) = delete;

  // Matches the pattern anywhere in a copy of subject; true on a match. A NUL byte ends the
  // subject; a null subject is taken as empty. Throws CRegExpException on an engine error.
  bool Match(const std::string& subject);
  bool Match(const char* subject) { return Match(std::string(subject != nullptr ? subject : "")); }

  // The text of span index in the latest subject; empty when the index is out of range or
  // the span is unset.
  std::string Group(unsigned index) const;

  // One span for the whole match plus one for each group of the pattern.
  size_t SpanCount() const { return m_spans.size(); }

 private:
  struct ProgramRelease {
    void operator()(regexp* re) const { regrelease(re); }
  };

  std::unique_ptr<regexp, ProgramRelease> m_program;
  std::string m_subject;
  std::vector<MatchSpan> m_spans;
};

}  // namespace vornel
