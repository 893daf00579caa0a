// The line splitter the configuration reader walks its text with.
#include "text/read_text_line.h"

namespace vornel {

int ReadTextLine(const char*& cursor, std::string& line, int limit) {
  line.clear();
  const char* start = cursor;
  std::size_t consumed = 0;
  bool endedByLineFeed = false;
  if (limit > 0) {
    while (consumed < static_cast<std::size_t>(limit)) {
      if (start[consumed++] == '\n') {
        endedByLineFeed = true;
        break;
      }
    }
  } else {
    // The limit is the rest of the text: stop before its NUL, but always consume one
    // character, the NUL itself when the cursor stands on it. (Scanning instead of measuring
    // the rest first keeps a walk over many lines linear.)
    if (start[0] == '\0') {
      consumed = 1;
    } else {
      while (start[consumed] != '\0') {
        if (start[consumed++] == '\n') {
          endedByLineFeed = true;
          break;
        }
      }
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
