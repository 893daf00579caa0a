// Counting and reporting of the Wine hosts' checks.
#include "check.h"

#include <cstdio>

namespace wine_check {
namespace {

// Both tallies run for the whole process and nothing resets them, so the summary in Finish covers
// every check since the start.
int g_checks = 0;
int g_failures = 0;

}  // namespace

bool Expect(bool ok, const std::string& what) {
  ++g_checks;
  if (!ok) {
    ++g_failures;
    std::printf("FAIL: %s\n", what.c_str());
    // Flushed at once: a later call into the library may crash the process, and a redirected
    // stdout would lose the buffered line.
    std::fflush(stdout);
  }
  return ok;
}

bool ExpectEqual(const std::string& actual, const std::string& expected, const std::string& what) {
  // The comparison is on raw bytes; only the message goes through Shown, which makes an embedded
  // zero visible as \x00.
  return Expect(actual == expected, what + ": got \"" + Shown(actual) + "\", expected \"" + Shown(expected) + "\"");
}

bool ExpectEqual(std::int64_t actual, std::int64_t expected, const std::string& what) {
  return Expect(actual == expected,
                what + ": got " + std::to_string(actual) + ", expected " + std::to_string(expected));
}

int Finish(const char* caseName) {
  std::printf("%s: %d checks, %d failed\n", caseName, g_checks, g_failures);
  return g_failures == 0 ? 0 : 1;
}

std::string Shown(const std::string& bytes) {
  std::string shown;
  for (const unsigned char c : bytes) {
    // The backslash is escaped too, so the four literal characters \x41 come out as \x5Cx41 and
    // can't be mistaken for an escaped byte.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      shown.push_back(static_cast<char>(c));
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      shown += escaped;
    }
  }
  return shown;
}

std::string Hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

std::string Hex64(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace wine_check
