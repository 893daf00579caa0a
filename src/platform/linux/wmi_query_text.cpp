// Recognising the catalogue's seven query texts, read from the catalogue's own table, and the
// WQL string literal of the adapter-configuration query (a backslash escapes the character
// after it).
#include "platform/linux/wmi_query_text.h"

#include "wmi/wmi_catalogue.h"

namespace vornel::platform::linux_backend {
namespace {

static_assert(static_cast<int>(WmiQueryKind::AdapterConfiguration) == kWmiAdapterConfigurationQueryIndex);
static_assert(static_cast<int>(WmiQueryKind::DiskDrives) + 1 == kWmiQueryCount);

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
  for (int index = 0; index < kWmiQueryCount; ++index) {
    const auto kind = static_cast<WmiQueryKind>(index);
    const std::string query = kWmiQueryTexts[index];
    if (index != kWmiAdapterConfigurationQueryIndex) {
      if (text == query) return RecognisedQuery{kind, std::string()};
      continue;
    }
    // The text up to the "%s" of the format, then the MAC literal up to the closing quote.
    const std::string prefix = query.substr(0, query.find("%s"));
    if (text.compare(0, prefix.size(), prefix) != 0) continue;
    if (auto mac = UnescapeLiteral(text, prefix.size())) return RecognisedQuery{kind, std::move(*mac)};
  }
  return std::nullopt;
}

}  // namespace vornel::platform::linux_backend
