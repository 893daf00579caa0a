// What the test hosts read from Windows and the processor themselves, to compare with what
// the library reports.
#pragma once

#include <cstdint>
#include <string>

namespace wine_check {

struct CpuidResult {
  std::uint32_t eax, ebx, ecx, edx;
};

CpuidResult ReadCpuid(std::uint32_t leaf);
// "%08X-%08X-%08X" of leaf 1 EAX, leaf 3 EDX and leaf 3 ECX.
std::string CpuidSerialText();
// "%08X%08X" of leaf 1 EDX and EAX, as Wine's WMI gives Win32_Processor.ProcessorId.
std::string WmiProcessorIdText();
// The 48 brand bytes of leaves 0x80000002..4 up to the first zero; empty without them.
std::string CpuidBrandText();
// GetNativeSystemInfo's processor count.
std::uint32_t NativeProcessorCount();
// GetComputerNameA with a 16-byte buffer; empty on failure.
std::string ComputerName();
// Whether `text` has the form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} in upper-case hex; with
// `prefixOnly`, whether it is the start of such a text.
bool IsGuidText(const std::string& text, bool prefixOnly = false);

}  // namespace wine_check
