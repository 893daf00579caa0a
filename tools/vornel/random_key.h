// Fresh random bytes from the operating system for the masking key of a capture, and a new
// file, readable by its owner only, to keep one in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vornel_tool {

// False with `error` set when the system gives none.
bool RandomBytes(std::size_t count, std::vector<std::uint8_t>& bytes, std::string& error);
// Creates `path` (never over an existing file) holding `bytes`.
bool WritePrivateFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error);

}  // namespace vornel_tool
