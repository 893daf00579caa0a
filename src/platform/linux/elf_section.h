// Reads one named section out of an ELF file (64-bit and 32-bit, little-endian). The file is
// outside input: every offset, size and count is checked against the bytes there are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vornel::platform::linux_backend {

// The bytes of the first section called `name` in the ELF image `bytes`; nullopt when the
// image is not such an ELF file, is cut short or damaged, or has no such section with contents.
std::optional<std::vector<std::uint8_t>> FindElfSection(const std::uint8_t* bytes, std::size_t size,
                                                        const std::string& name);

// The same, read from the file at `realPath` (not rooted).
std::optional<std::vector<std::uint8_t>> ReadElfSectionFromFile(const std::string& realPath, const std::string& name);

}  // namespace vornel::platform::linux_backend
