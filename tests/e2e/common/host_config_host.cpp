// A host program for the embedded-configuration tests on Linux and under Wine: reads the
// configuration embedded in its own executable (the .vornel_ini section, or the VORNEL_INI
// resource) through the library's configuration reader, linked in statically with the
// platform's backend, and prints every entry as "KEY=VALUE", bytes outside printable ASCII
// and the backslash as \xHH, then the lookup the library makes, as
// "lookup=<value of SYSTEM/MAC_TCP, or <none>>".
#include <cstdio>
#include <string>

#include "config/host_config.h"

namespace {

std::string Escaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

int main() {
  const vornel::HostConfig config = vornel::LoadHostConfig();
  for (const auto& [key, value] : config.values) std::printf("%s=%s\n", Escaped(key).c_str(), Escaped(value).c_str());
  std::printf("lookup=%s\n", Escaped(vornel::GetConfigValue(config, "system", "mac_tcp", "<none>")).c_str());
  return 0;
}
