// Reading a kept masking key.
#include "inspect/mask_key.h"

#include <fstream>
#include <iterator>

namespace vornel::inspect {

KeyFile ReadKeyFile(const std::string& path, std::vector<std::uint8_t>& key, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return KeyFile::Missing;
  key.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (key.size() < 16) {
    error = path + ": a key file holds at least 16 bytes";
    return KeyFile::Unusable;
  }
  return KeyFile::Read;
}

}  // namespace vornel::inspect
