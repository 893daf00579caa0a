// The masking key: random for each capture, or kept in a file the user names so that later
// captures of the same machine get the same stand-ins. Never a key built into the program.
// Whoever knows the key can tell originals from their stand-ins, so a kept key is taken only
// from a file that is the user's own and no one else's to read or change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vornel::inspect {

constexpr std::size_t kMaskKeySize = 32;

enum class KeyFile { Read, Missing, Unusable };

// What the opened file is (never through a symbolic link at the path itself).
struct KeyFileFacts {
  bool regular = false;       // a regular file: not a directory, FIFO, device or socket
  bool ownedByUser = false;   // owned by the user running the program
  bool sharedWithOthers = false;  // readable or writable by group or others
  std::uint64_t size = 0;
};

// Why the file at `path` cannot hold a key, or an empty text when it can.
std::string KeyFileRefusal(const std::string& path, const KeyFileFacts& facts);

// The key kept in `path`: Missing when nothing is there, Unusable (with `error` set) for a
// symbolic link, anything but a regular file of exactly kMaskKeySize bytes, a file of another
// user's or one that others may read or write. Each platform's tool file opens it.
KeyFile ReadKeyFile(const std::string& path, std::vector<std::uint8_t>& key, std::string& error);

}  // namespace vornel::inspect
