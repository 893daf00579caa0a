// The masking key: random for each capture, or kept in a file the user names so that later
// captures of the same machine get the same stand-ins. Never a key built into the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vornel::inspect {

constexpr std::size_t kMaskKeySize = 32;

enum class KeyFile { Read, Missing, Unusable };

// The key kept in `path`; Unusable (with `error` set) when it holds fewer than 16 bytes.
KeyFile ReadKeyFile(const std::string& path, std::vector<std::uint8_t>& key, std::string& error);

}  // namespace vornel::inspect
