// Fuzz target: the 40-digit form of a snapshot disk serial over arbitrary texts. Any other
// length comes back unchanged; a decoded text is at most twenty bytes, whole pairs, no zero.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wmi/wmi_getters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string value(reinterpret_cast<const char*>(data), size);
  const std::string decoded = vornel::DecodeWmiDiskSerial(value);
  if (value.size() != 40 && decoded != value) std::abort();
  if (value.size() == 40 && (decoded.size() > 20 || decoded.size() % 2 != 0 || decoded.find('\0') != std::string::npos)) {
    std::abort();
  }
  return 0;
}
