// Benchmarks of the regular-expression engine against std::regex (ECMAScript) and the C
// library's regcomp/regexec, on the library's three patterns: the five-field answer pattern
// over 4000-byte answers, and the key and section patterns over the lines of an 8 KiB
// configuration. Each engine compiles once and then matches with group spans. Before timing,
// the three engines' group texts are compared, so a figure never comes from a wrong answer.
#include <benchmark/benchmark.h>
#include <regex.h>

#include <regex>
#include <string>
#include <vector>

#include "text/regexp_engine.h"

namespace vornel {
namespace {

const char kAnswerPattern[] = "([^;]+);([^;]+);([^;]+);([^;]+);([^;]+)";
const char kKeyPattern[] = "(^[^\r\n=# ]+) *= *([^\r\n]+)";
const char kSectionPattern[] = "^\\[(.+)\\]";
constexpr size_t kAnswerLength = 4000;

// Five fields of similar length, 4000 bytes in all.
std::string MatchingAnswer() {
  std::string answer = "VEN_8086&DEV_1502;" + std::string(1200, 'm') + ";00-1A-2B-3C-4D-5E;";
  answer += std::string(kAnswerLength - answer.size() - 6, 'd') + ";fifth";
  return answer;
}

// The candidates for the slowest answer; the benchmark reports each one.
std::vector<std::pair<std::string, std::string>> Answers() {
  std::vector<std::pair<std::string, std::string>> answers;
  answers.emplace_back("matching", MatchingAnswer());
  answers.emplace_back("no_separator", std::string(kAnswerLength, 'x'));
  answers.emplace_back("separator_at_end", std::string(kAnswerLength - 1, 'x') + ";");
  std::string fourFields;
  while (fourFields.size() + 9 <= kAnswerLength) fourFields += "x;x;x;x;;";
  fourFields += std::string(kAnswerLength - fourFields.size(), ';');
  answers.emplace_back("four_fields_then_empty", fourFields);
  answers.emplace_back("only_separators", std::string(kAnswerLength, ';'));
  std::string longFour = std::string(999, 'a') + ";" + std::string(999, 'b') + ";" +
                         std::string(999, 'c') + ";" + std::string(999, 'd') + ";";
  answers.emplace_back("four_long_fields", longFour);
  return answers;
}

// An INI text of about 8 KiB in the form the configuration reader expects.
std::vector<std::string> ConfigurationLines() {
  std::vector<std::string> lines;
  size_t bytes = 0;
  for (int section = 0; bytes < 8192; ++section) {
    const std::vector<std::string> block = {
        section == 0 ? "[SYSTEM]" : "[SECTION_" + std::to_string(section) + "] ; comment ]",
        "MAC_TCP = 00-11-22-33-44-" + std::to_string(10 + section),
        "# a comment line that neither pattern takes as a key",
        "Key" + std::to_string(section) + "=value with spaces  # and a trailing note",
        "",
        "  indented = not a key",
        "LongKeyName_" + std::to_string(section) + "   =   C:\\Program Files\\Vornel\\data.bin",
    };
    for (const std::string& line : block) {
      lines.push_back(line);
      bytes += line.size() + 2;
    }
  }
  return lines;
}

// The group texts of one match, or an empty list when there is none.
using Groups = std::vector<std::string>;

class Vornel {
 public:
  explicit Vornel(const char* pattern) {
    regcompile(&m_re, pattern);
    m_spans.resize(static_cast<size_t>(m_re->slotCount));
  }
  ~Vornel() { regrelease(m_re); }
  bool Match(const std::string& subject) {
    return regexec(m_re, subject.c_str(), static_cast<int>(m_spans.size()), m_spans.data()) == 1;
  }
  Groups Texts(const std::string& subject) {
    Groups groups;
    if (!Match(subject)) return groups;
    for (const MatchSpan& s : m_spans) {
      groups.push_back(s.start < 0 ? "" : subject.substr(s.start, s.end - s.start));
    }
    return groups;
  }

 private:
  regexp* m_re = nullptr;
  std::vector<MatchSpan> m_spans;
};

class StdRegex {
 public:
  explicit StdRegex(const char* pattern) : m_regex(pattern, std::regex::ECMAScript) {}
  bool Match(const std::string& subject) { return std::regex_search(subject, m_match, m_regex); }
  Groups Texts(const std::string& subject) {
    Groups groups;
    if (!Match(subject)) return groups;
    for (size_t i = 0; i < m_match.size(); ++i) groups.push_back(m_match[i].str());
    return groups;
  }

 private:
  std::regex m_regex;
  std::smatch m_match;
};

class Posix {
 public:
  explicit Posix(const char* pattern) {
    regcomp(&m_regex, pattern, REG_EXTENDED);
    m_match.resize(m_regex.re_nsub + 1);
  }
  ~Posix() { regfree(&m_regex); }
  bool Match(const std::string& subject) {
    return ::regexec(&m_regex, subject.c_str(), m_match.size(), m_match.data(), 0) == 0;
  }
  Groups Texts(const std::string& subject) {
    Groups groups;
    if (!Match(subject)) return groups;
    for (const regmatch_t& m : m_match) {
      groups.push_back(m.rm_so < 0 ? "" : subject.substr(m.rm_so, m.rm_eo - m.rm_so));
    }
    return groups;
  }

 private:
  regex_t m_regex;
  std::vector<regmatch_t> m_match;
};

template <typename Engine>
void AnswerBenchmark(benchmark::State& state, const std::string& answer) {
  Engine engine(kAnswerPattern);
  if (engine.Texts(answer) != Vornel(kAnswerPattern).Texts(answer)) {
    state.SkipWithError("group texts differ from the engine's");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(engine.Match(answer));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}

// Each line: the section pattern first, the key pattern where that fails.
template <typename Engine>
void ConfigurationBenchmark(benchmark::State& state) {
  const std::vector<std::string> lines = ConfigurationLines();
  Engine section(kSectionPattern);
  Engine key(kKeyPattern);
  Vornel ourSection(kSectionPattern);
  Vornel ourKey(kKeyPattern);
  size_t bytes = 0;
  for (const std::string& line : lines) {
    bytes += line.size();
    if (section.Texts(line) != ourSection.Texts(line) || key.Texts(line) != ourKey.Texts(line)) {
      state.SkipWithError(("group texts differ from the engine's on: " + line).c_str());
      return;
    }
  }
  for (auto _ : state) {
    int keys = 0;
    for (const std::string& line : lines) {
      if (!section.Match(line) && key.Match(line)) ++keys;
    }
    benchmark::DoNotOptimize(keys);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void RegisterBenchmarks() {
  for (const auto& [name, answer] : Answers()) {
    benchmark::RegisterBenchmark(("Regexp/Answer/" + name + "/vornel").c_str(),
                                 AnswerBenchmark<Vornel>, answer);
    benchmark::RegisterBenchmark(("Regexp/Answer/" + name + "/std_regex").c_str(),
                                 AnswerBenchmark<StdRegex>, answer);
    benchmark::RegisterBenchmark(("Regexp/Answer/" + name + "/regexec").c_str(),
                                 AnswerBenchmark<Posix>, answer);
  }
  benchmark::RegisterBenchmark("Regexp/Configuration8KiB/vornel", ConfigurationBenchmark<Vornel>);
  benchmark::RegisterBenchmark("Regexp/Configuration8KiB/std_regex",
                               ConfigurationBenchmark<StdRegex>);
  benchmark::RegisterBenchmark("Regexp/Configuration8KiB/regexec", ConfigurationBenchmark<Posix>);
}

const bool kRegistered = (RegisterBenchmarks(), true);

}  // namespace
}  // namespace vornel
