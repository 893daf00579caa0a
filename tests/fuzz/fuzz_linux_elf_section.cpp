// Fuzz target: the ELF section reader of the Linux backend (the host executable's embedded
// configuration is read out of /proc/self/exe) over arbitrary bytes. A section it returns
// must be bytes of the image itself: nothing read from before or past the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/elf_section.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vornel::platform::linux_backend::FindElfSection;
  for (const char* name : {".vornel_ini", ".shstrtab"}) {
    const auto section = FindElfSection(data, size, name);
    if (!section) continue;
    if (section->size() > size) std::abort();
    if (section->empty()) continue;
    bool inside = false;
    for (std::size_t at = 0; !inside && at + section->size() <= size; ++at) {
      inside = std::memcmp(data + at, section->data(), section->size()) == 0;
    }
    if (!inside) std::abort();
  }
  return 0;
}
