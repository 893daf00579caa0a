// LoadHostConfig and GetConfigValue: the host's VORNEL_INI text is copied into a
// ResourceBuffer, walked line by line and split with a section pattern and a key pattern.
#include "config/host_config.h"

#include <cstring>
#include <limits>
#include <new>

#include "config/resource_buffer.h"
#include "platform/platform.h"
#include "text/ascii_text.h"
#include "text/read_text_line.h"
#include "text/regexp.h"

namespace vornel {
namespace {

// "[" opening the line, a name of at least one byte, up to the line's last "]".
constexpr char kSectionPattern[] = "^\\[(.+)\\]";
// A key from the line start up to the first "=", space or "#", spaces, "=", spaces, and a
// value of at least one byte. The sets hold the CR and LF bytes themselves.
constexpr char kKeyPattern[] = "(^[^\r\n=# ]+) *= *([^\r\n]+)";

constexpr std::int32_t kInitialRequest = 32;

// Copies the resource bytes into a buffer that keeps a zero byte after them; false when the
// buffer cannot be made that large.
bool FillBuffer(ResourceBuffer& buffer, const std::uint8_t* bytes, std::size_t size) {
  buffer.Clear();
  if (size == 0) return true;
  if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
  if (!buffer.SetUsedClearing(static_cast<std::int32_t>(size))) return false;
  std::memcpy(buffer.Data(), bytes, size);
  return true;
}

HostConfig ParseLines(const ResourceBuffer& buffer) {
  HostConfig config;
  if (buffer.Used() == 0) return config;
  CRegExp sectionPattern(kSectionPattern);
  CRegExp keyPattern(kKeyPattern);
  std::string section;
  std::string line;
  const char* cursor = reinterpret_cast<const char*>(buffer.Data());
  const char* const end = cursor + buffer.Used();
  while (cursor < end) {
    // The zero byte after the used bytes ends the last line, so the read stays in the buffer.
    ReadTextLine(cursor, line, 0);
    if (sectionPattern.Match(line)) {
      section = sectionPattern.Group(1);
    } else if (keyPattern.Match(line)) {
      config.values[ComposeConfigKey(section, keyPattern.Group(1))] = keyPattern.Group(2);
    }
  }
  return config;
}

}  // namespace

std::string ComposeConfigKey(const std::string& section, const std::string& key) {
  std::string composite = section + "@@" + key;
  for (char& c : composite) c = UpperAscii(c);
  return composite;
}

HostConfig ReadHostConfigText(const std::uint8_t* bytes, std::size_t size) {
  try {
    ResourceBuffer buffer(kInitialRequest, true);
    if (!FillBuffer(buffer, bytes, size)) return HostConfig{};
    return ParseLines(buffer);
  } catch (...) {
    // A pattern that does not compile or a map that cannot grow: no configuration.
    return HostConfig{};
  }
}

HostConfig LoadHostConfig() {
  try {
    const auto resource =
        platform::Current().resources.FindResourceA(kHostConfigResourceName, kHostConfigResourceType);
    if (!resource) return HostConfig{};
    return ReadHostConfigText(resource->data(), resource->size());
  } catch (...) {
    return HostConfig{};
  }
}

std::string GetConfigValue(const HostConfig& config, const std::string& section, const std::string& key,
                           const char* defaultValue) {
  const auto found = config.values.find(ComposeConfigKey(section, key));
  if (found != config.values.end()) return found->second;
  return defaultValue ? std::string(defaultValue) : std::string();
}

}  // namespace vornel
