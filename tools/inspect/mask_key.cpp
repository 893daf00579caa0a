// The rules a kept masking key's file must meet.
#include "inspect/mask_key.h"

namespace vornel::inspect {

// The checks run in a fixed order, file kind, owner, sharing, then size, and the first that fails
// supplies the text. The size must match exactly, so a 32-byte key followed by a newline (33
// bytes) is refused.
std::string KeyFileRefusal(const std::string& path, const KeyFileFacts& facts) {
  if (!facts.regular) return path + ": not a regular file; a key file is a regular file of the user's own";
  if (!facts.ownedByUser) return path + ": owned by another user; a key file is the user's own";
  if (facts.sharedWithOthers) return path + ": readable or writable by group or others; a key file is readable by its owner only (chmod 600)";
  if (facts.size != kMaskKeySize) {
    return path + ": holds " + std::to_string(facts.size) + " bytes; a key file holds exactly " + std::to_string(kMaskKeySize);
  }
  return std::string();
}

}  // namespace vornel::inspect
