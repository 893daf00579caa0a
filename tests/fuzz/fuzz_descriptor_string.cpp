// Fuzz target: the serial string of a storage descriptor over arbitrary descriptor bytes,
// offsets and the exchange flag. The decoder must read only the bytes given (the sanitizers
// see any read past them, as the buffer is exactly the input), give only printable bytes, and
// nothing for an offset of 0 or at or past the end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "probes/descriptor_string.h"
#include "probes/drive_requests.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const std::uint32_t offset = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
  const bool exchange = (data[4] & 1) != 0;
  const std::vector<std::uint8_t> descriptor(data + 5, data + size);
  for (const std::uint32_t at : {offset, offset % 64, vornel::DescriptorSerialOffset(descriptor)}) {
    const std::string text = vornel::DecodeDescriptorString(descriptor, at, exchange);
    if ((at == 0 || at >= descriptor.size()) && !text.empty()) std::abort();
    if (!text.empty() && text.size() >= descriptor.size() - at) std::abort();  // the string and its NUL fit
    for (const char c : text) {
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) std::abort();
    }
    vornel::IsDescriptorSerial(text);
  }
  return 0;
}
