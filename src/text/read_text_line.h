// Takes the next line out of a NUL-terminated text in memory.
#pragma once

#include <string>

namespace vornel {

// Consumes at least one character (even the terminating NUL) and stops after a line feed or
// after `limit` characters; `limit` <= 0 means the rest of the text up to its NUL. `line`
// receives the consumed characters less a final LF and a CR just before it; returns its length.
int ReadTextLine(const char*& cursor, std::string& line, int limit);

}  // namespace vornel
