// Prints what the system's own WMI service reports, as NAME=VALUE lines, for the end-to-end
// test to compare with the library's answers.
#include <cstdio>

#include "wmi_reader.h"

int main() {
  const auto facts = wmi_e2e::ReadWmiFacts();
  for (const auto& [name, value] : facts) std::printf("%s=%s\n", name.c_str(), value.c_str());
  return facts.empty() ? 1 : 0;
}
