// The machine code's texts in, bytes out: the fallback ingredient and the cut of the digest.
#pragma once

#include <cstdint>
#include <string>

namespace vornel {

// "%d-%s": the last fixed drive's serial as a signed 32-bit number (0x80000000 and above
// print negative), a hyphen, and the CPU serial text.
std::string FallbackMachineIngredient(std::uint32_t lastFixedVolumeSerial, const std::string& cpuSerial);

// The machine code: the digest bytes before its first zero byte, at most `length` of them.
// `digest` must be zero-terminated within its area (the collector's is: 32 zero bytes follow).
std::string MachineCodeText(const std::uint8_t* digest, int length);

}  // namespace vornel
