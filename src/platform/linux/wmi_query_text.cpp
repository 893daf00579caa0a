// The seven query texts, and the WQL string literal of the adapter-configuration query
// (a backslash escapes the character after it).
#include "platform/linux/wmi_query_text.h"

namespace vornel::platform::linux_backend {
namespace {

struct FixedQuery {
  const char* text;
  WmiQueryKind kind;
};

constexpr FixedQuery kFixedQueries[] = {
    {"select MACAddress,NetConnectionStatus,Name,PhysicalAdapter from win32_networkadapter",
     WmiQueryKind::NetworkAdapters},
    {"select SerialNumber,ReleaseDate from win32_bios", WmiQueryKind::Bios},
    {"select name,processorid from win32_processor", WmiQueryKind::Processors},
    {"select csname from win32_operatingsystem", WmiQueryKind::OperatingSystem},
    {"select manufacturer,model from win32_computersystem", WmiQueryKind::ComputerSystem},
    {"select SerialNumber,deviceid from win32_diskdrive", WmiQueryKind::DiskDrives},
};

constexpr char kConfigurationPrefix[] =
    "select IPAddress from win32_networkadapterconfiguration where macaddress = '";

// The literal's characters up to the closing quote, which must end the text.
std::optional<std::string> UnescapeLiteral(const std::string& text, std::size_t from) {
  std::string value;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      if (++i == text.size()) return std::nullopt;
      value.push_back(text[i]);
    } else if (c == '\'') {
      if (i + 1 != text.size()) return std::nullopt;
      return value;
    } else {
      value.push_back(c);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<RecognisedQuery> RecogniseWmiQuery(const std::string& text) {
  for (const FixedQuery& query : kFixedQueries) {
    if (text == query.text) return RecognisedQuery{query.kind, std::string()};
  }
  const std::string prefix = kConfigurationPrefix;
  if (text.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  const auto mac = UnescapeLiteral(text, prefix.size());
  if (!mac) return std::nullopt;
  return RecognisedQuery{WmiQueryKind::AdapterConfiguration, *mac};
}

}  // namespace vornel::platform::linux_backend
