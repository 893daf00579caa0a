// The Wine test hosts' checks: each failed check prints one line saying what was expected
// and what came; a case ends with a summary line and its exit code.
#pragma once

#include <cstdint>
#include <string>

namespace wine_check {

// Records one check; prints a line only when it failed.
bool Expect(bool ok, const std::string& what);
bool ExpectEqual(const std::string& actual, const std::string& expected, const std::string& what);
bool ExpectEqual(std::int64_t actual, std::int64_t expected, const std::string& what);

// "NAME: N checks, M failed" and 0 when none failed, 1 otherwise.
int Finish(const char* caseName);

// Printable form of bytes for failure lines: printable ASCII as is, others as \xHH.
std::string Shown(const std::string& bytes);
std::string Hex32(std::uint32_t value);
std::string Hex64(std::uint64_t value);

}  // namespace wine_check
