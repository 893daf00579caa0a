// Fresh random bytes from the operating system for the masking key of a capture, and the
// files of the user's own the programs write: a kept key (created new, readable by its owner
// only, and read back only when it still is), and a machine file put in place whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vornel_tool {

// False with `error` set when the system gives none.
bool RandomBytes(std::size_t count, std::vector<std::uint8_t>& bytes, std::string& error);
// Creates `path` (never over an existing file or through a symbolic link) holding `bytes`.
bool WritePrivateFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error);
// Writes `text` to a new file of the owner's only in the folder of `path`, then renames it
// over `path`: a reader never sees half a file, and whatever was at `path` (a symbolic link
// included) is replaced, never written through.
bool ReplacePrivateFile(const std::string& path, const std::string& text, std::string& error);

}  // namespace vornel_tool
