// Host resources: VORNEL_INI (type 23) comes out of this executable byte for byte, other names
// and types do not, and the core's configuration reader finds its keys in it.
#include <cstdio>
#include <string>
#include <vector>

#include "../common/check.h"
#include "backend_checks.h"
#include "config/host_config.h"
#include "platform/platform.h"

namespace backend_host {
namespace {

// Takes the file at iniPath as the reference for the embedded resource, asks for names and types
// that nearly match, then reads two settings through the configuration reader. ReadFile opens in
// binary mode so that line endings stay as they are, and returns no bytes when the file does not
// open, which CheckResources reports before comparing.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    // An int, because EOF must stay distinct from the byte 0xFF.
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<std::uint8_t>(c));
    std::fclose(file);
  }
  return bytes;
}

}  // namespace

void CheckResources(const Expectations& expected) {
  using wine_check::Expect;
  using wine_check::ExpectEqual;
  auto& resources = vornel::platform::Current().resources;

  const std::vector<std::uint8_t> file = ReadFile(expected.iniPath);
  Expect(!file.empty(), "the host reads " + expected.iniPath);
  const auto embedded = resources.FindResourceA("VORNEL_INI", 23);
  if (Expect(embedded.has_value(), "FindResourceA finds VORNEL_INI of type 23")) {
    Expect(*embedded == file, "the resource's bytes are the embedded file's (" + std::to_string(embedded->size()) +
                                  " bytes, file " + std::to_string(file.size()) + ")");
  }
  // 23 + 0x10000 is 65559, whose low 16 bits are 23 again, so a narrowed type would find the
  // resource. The length 12 keeps the zero byte and the X after the ten characters of VORNEL_INI.
  const struct {
    std::string name;
    std::uint32_t type;
    const char* why;
  } kMissing[] = {
      {"VORNEL_INI", 24, "another type"},
      {"VORNEL_INI", 23 + 0x10000, "a type wider than 16 bits (not cut to 23)"},
      {"VORNEL_INI", 0, "type 0"},
      {"NO_SUCH_RESOURCE", 23, "another name"},
      {std::string("VORNEL_INI\0X", 12), 23, "a name with a zero byte inside"},
  };
  for (const auto& m : kMissing) {
    Expect(!resources.FindResourceA(m.name, m.type).has_value(), std::string("no resource for ") + m.why);
  }

  const vornel::HostConfig config = vornel::LoadHostConfig();
  // The empty default makes a missing key fail the comparison.
  ExpectEqual(vornel::GetConfigValue(config, "SYSTEM", "MAC_TCP", ""), "1", "SYSTEM/MAC_TCP from the resource");
  // The two trailing spaces belong to the value, so the reader must not trim them.
  ExpectEqual(vornel::GetConfigValue(config, "other", "name", ""), "Value here  ", "other/name from the resource");
}

}  // namespace backend_host
