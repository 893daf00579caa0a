// The line splitter the configuration reader walks its text with.
#include "text/read_text_line.h"

#include <cstring>

namespace vornel {

int ReadTextLine(const char*& cursor, std::string& line, int limit) {
  line.clear();
  std::size_t budget = limit > 0 ? static_cast<std::size_t>(limit) : std::strlen(cursor);
  if (budget == 0) budget = 1;  // every call consumes at least one character
  const char* start = cursor;
  std::size_t consumed = 0;
  bool endedByLineFeed = false;
  while (consumed < budget) {
    const char c = start[consumed++];
    if (c == '\n') {
      endedByLineFeed = true;
      break;
    }
  }
  cursor = start + consumed;
  std::size_t length = consumed;
  if (endedByLineFeed) {
    --length;
    if (length > 0 && start[length - 1] == '\r') --length;
  }
  line.assign(start, length);
  // A consumed NUL (at the end of the text) is not part of the line.
  const std::size_t nul = line.find('\0');
  if (nul != std::string::npos) line.resize(nul);
  return static_cast<int>(line.size());
}

}  // namespace vornel
