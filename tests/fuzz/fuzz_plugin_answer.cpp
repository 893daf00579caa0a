// Fuzz target: taking a companion's answer apart, over arbitrary answer bytes and every field
// number. Each result is checked against a plain model: ";;" separated, then the leftmost
// position where five non-empty ";"-free fields follow one another.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "net/identity_plugin.h"

namespace {

std::string Separate(const std::string& answer) {
  std::string out;
  for (std::size_t i = 0; i < answer.size(); ++i) {
    out += answer[i];
    if (answer[i] == ';' && i + 1 < answer.size() && answer[i + 1] == ';') {
      out += " ;";
      ++i;
    }
  }
  return out;
}

std::optional<std::array<std::string, 5>> ModelFields(const std::string& subject) {
  for (std::size_t start = 0; start < subject.size(); ++start) {
    std::array<std::string, 5> fields;
    std::size_t i = start;
    bool ok = true;
    for (int f = 0; f < 5 && ok; ++f) {
      const std::size_t begin = i;
      while (i < subject.size() && subject[i] != ';') ++i;
      if (i == begin) ok = false;
      fields[f] = subject.substr(begin, i - begin);
      if (ok && f < 4) {
        if (i < subject.size()) ++i;  // the ";"
        else ok = false;
      }
    }
    if (ok) return fields;
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string answer(reinterpret_cast<const char*>(data), size);
  const std::string zeroTerminated(answer.c_str());
  const auto fields = zeroTerminated.empty() ? std::nullopt : ModelFields(Separate(zeroTerminated));
  for (int field = 0; field <= 6; ++field) {
    std::string text = "unchanged";
    const int result = vornel::TakePluginAnswerField(answer, text, field);
    std::string expected = "unchanged";
    int expectedResult = 0;
    if (fields && field >= 1 && field <= 5) {
      expected = (*fields)[field - 1] == " " ? "" : (*fields)[field - 1];
      expectedResult = expected.empty() ? 0 : 1;
    }
    if (result != expectedResult || text != expected) std::abort();
  }
  return 0;
}
