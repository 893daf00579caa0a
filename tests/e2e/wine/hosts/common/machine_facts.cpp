// The hosts' own readings of the processor and of Windows.
#include "machine_facts.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cpuid.h>

#include <cstdio>
#include <cstring>

namespace wine_check {

CpuidResult ReadCpuid(std::uint32_t leaf) {
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  // Subleaf 0 is loaded into ECX explicitly, because some leaves choose their answer by it.
  __cpuid_count(leaf, 0, eax, ebx, ecx, edx);
  return {eax, ebx, ecx, edx};
}

std::string CpuidSerialText() {
  const CpuidResult signature = ReadCpuid(1);
  const CpuidResult serial = ReadCpuid(3);
  char text[32];
  // Each register is zero-padded to eight digits, so the text is always 26 characters and fits the
  // buffer with its terminator.
  std::snprintf(text, sizeof text, "%08X-%08X-%08X", static_cast<unsigned>(signature.eax),
                static_cast<unsigned>(serial.edx), static_cast<unsigned>(serial.ecx));
  return text;
}

std::string WmiProcessorIdText() {
  const CpuidResult signature = ReadCpuid(1);
  char text[32];
  std::snprintf(text, sizeof text, "%08X%08X", static_cast<unsigned>(signature.edx),
                static_cast<unsigned>(signature.eax));
  return text;
}

std::string CpuidBrandText() {
  // Leaf 0x80000000 answers with the highest extended leaf; the brand needs all three leaves up to
  // 0x80000004.
  if (ReadCpuid(0x80000000u).eax < 0x80000004u) return std::string();
  // The 49th byte stays zero and ends the text when the processor fills all 48.
  char brand[49] = {};
  for (std::uint32_t i = 0; i < 3; ++i) {
    const CpuidResult r = ReadCpuid(0x80000002u + i);
    // Each leaf carries 16 characters in the order EAX, EBX, ECX, EDX; for i = 1 they land at
    // offsets 16 to 31.
    std::memcpy(brand + 16 * i, &r.eax, 4);
    std::memcpy(brand + 16 * i + 4, &r.ebx, 4);
    std::memcpy(brand + 16 * i + 8, &r.ecx, 4);
    std::memcpy(brand + 16 * i + 12, &r.edx, 4);
  }
  return brand;
}

std::uint32_t NativeProcessorCount() {
  SYSTEM_INFO info{};
  GetNativeSystemInfo(&info);
  return info.dwNumberOfProcessors;
}

std::string ComputerName() {
  char name[16] = {};
  // On input this counts the terminator; on success the call replaces it with the length without
  // it, which sizes the returned string.
  DWORD length = sizeof name;
  if (!GetComputerNameA(name, &length)) return std::string();
  return std::string(name, length);
}

bool IsGuidText(const std::string& text, bool prefixOnly) {
  static const char kShape[] = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
  const std::size_t length = sizeof kShape - 1;
  // This bound also keeps the index inside kShape below. With prefixOnly an empty text passes, and
  // so does "{0A"; without it exactly 38 characters are needed.
  if (text.size() > length || (!prefixOnly && text.size() != length)) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (kShape[i] == 'X') {
      if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    } else if (c != kShape[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace wine_check
