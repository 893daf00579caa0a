// Fuzz target: the host configuration reader over arbitrary configuration bytes. Besides
// the sanitizers, every result is checked against a plain model of the grammar (lines split
// at LF and at zero bytes, the section and key rules written out by hand).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "config/host_config.h"

namespace {

using Values = std::map<std::string, std::string>;

bool IsKeyByte(char c) { return c != '\r' && c != '\n' && c != '=' && c != '#' && c != ' '; }

void ModelLine(const std::string& line, std::string& section, Values& values) {
  const std::size_t close = line.rfind(']');
  if (!line.empty() && line[0] == '[' && close != std::string::npos && close >= 2) {
    section = line.substr(1, close - 1);
    return;
  }
  std::size_t i = 0;
  while (i < line.size() && IsKeyByte(line[i])) ++i;
  if (i == 0) return;
  const std::string key = line.substr(0, i);
  while (i < line.size() && line[i] == ' ') ++i;
  if (i >= line.size() || line[i] != '=') return;
  ++i;
  const std::size_t spacesStart = i;
  while (i < line.size() && line[i] == ' ') ++i;
  std::size_t valueEnd = i;
  while (valueEnd < line.size() && line[valueEnd] != '\r' && line[valueEnd] != '\n') ++valueEnd;
  std::string value;
  if (valueEnd > i) {
    value = line.substr(i, valueEnd - i);
  } else if (i > spacesStart) {
    value = " ";  // the spaces give one back so that the value has a byte
  } else {
    return;
  }
  values[vornel::ComposeConfigKey(section, key)] = value;
}

Values Model(const std::uint8_t* data, std::size_t size) {
  Values values;
  std::string section;
  std::size_t i = 0;
  while (i < size) {
    std::size_t j = i;
    while (j < size && data[j] != '\n' && data[j] != 0) ++j;
    std::string line(reinterpret_cast<const char*>(data) + i, j - i);
    if (j == size) {
      i = size;
    } else if (data[j] == 0) {
      i = (j == i) ? j + 1 : j;
    } else {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      i = j + 1;
    }
    ModelLine(line, section, values);
  }
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vornel::HostConfig config = vornel::ReadHostConfigText(data, size);
  if (config.values != Model(data, size)) std::abort();
  for (const auto& [key, value] : config.values) {
    if (key.find("@@") == std::string::npos || value.empty()) std::abort();
    for (char c : key)
      if (c >= 'a' && c <= 'z') std::abort();
  }
  return 0;
}
