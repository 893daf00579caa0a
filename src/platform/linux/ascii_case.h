// ASCII letter case for the Windows-style names the Linux backend answers: registry paths,
// resource names, drive letters, computer names and file-system types, none of which depend
// on the locale.
#pragma once

#include <string>

namespace vornel::platform::linux_backend {

inline char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string UpperAscii(std::string text) {
  for (char& c : text) c = UpperAscii(c);
  return text;
}

// Whether two names are equal when ASCII letters are compared without their case.
inline bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

}  // namespace vornel::platform::linux_backend
