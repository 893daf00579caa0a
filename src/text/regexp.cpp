// CRegExp over the engine: compile once, match subjects, read group texts.
#include "text/regexp.h"

namespace vornel {

CRegExp::CRegExp(const char* pattern) {
  regexp* compiled = nullptr;
  const int compileResult = regcompile(&compiled, pattern);
  if (compileResult < 0) throw CRegExpException(compileResult);
  m_program.reset(compiled);
  const int slotCount = re_nsubexp(m_program.get());
  if (slotCount < 0) throw CRegExpException(slotCount);  // m_program releases the block
  m_spans.assign(static_cast<size_t>(slotCount), MatchSpan{-1, -1});
}

CRegExp::~CRegExp() {
  m_program.reset();  // the compiled pattern first, then the spans and the subject copy
}

bool CRegExp::Match(const std::string& subject) {
  m_subject = subject;
  for (MatchSpan& span : m_spans) span = MatchSpan{-1, -1};
  const int result = regexec(m_program.get(), m_subject.c_str(), static_cast<int>(m_spans.size()),
                             m_spans.data());
  if (result < 0) throw CRegExpException(result);
  return result > 0;
}

std::string CRegExp::Group(unsigned index) const {
  if (index >= m_spans.size()) return std::string();
  const MatchSpan& span = m_spans[index];
  if (span.start == -1 || span.end == -1) return std::string();
  const size_t start = static_cast<size_t>(span.start);
  const size_t end = static_cast<size_t>(span.end);
  if (start > end || end > m_subject.size()) return std::string();
  return m_subject.substr(start, end - start);
}

}  // namespace vornel
