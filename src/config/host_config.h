// The host's embedded configuration: an INI-style text the host executable carries as the
// resource VORNEL_INI (type 23), read into a map of "SECTION@@KEY" to value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace vornel {

constexpr char kHostConfigResourceName[] = "VORNEL_INI";
constexpr std::uint32_t kHostConfigResourceType = 23;

// Composite keys in byte-wise order, one value each; the last line of a key wins.
struct HostConfig {
  std::map<std::string, std::string> values;
};

// Section name, "@@", key name, with the ASCII letters a-z upper-cased; other bytes kept.
std::string ComposeConfigKey(const std::string& section, const std::string& key);

// Reads the host executable's VORNEL_INI resource afresh; an empty configuration when there
// is none or it cannot be read.
HostConfig LoadHostConfig();

// The reader behind LoadHostConfig, over the resource bytes themselves: copies them into a
// ResourceBuffer and parses its lines. Reads nothing outside [bytes, bytes + size).
HostConfig ReadHostConfigText(const std::uint8_t* bytes, std::size_t size);

// The stored value of section/key (ASCII case does not matter), else `defaultValue` (a null
// default counts as the empty text).
std::string GetConfigValue(const HostConfig& config, const std::string& section, const std::string& key,
                           const char* defaultValue);

}  // namespace vornel
