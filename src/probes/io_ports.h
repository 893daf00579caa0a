// Port input and output on the Windows 9x family: one access of 1, 2 or 4 bytes, made by a
// routine at the most privileged level reached through a call gate placed in the global
// descriptor table for that one access.
#pragma once

#include <array>
#include <cstdint>

namespace vornel {

// One port input into `*value`; without a free table entry no access is made and `*value`
// stays as it was.
void ReadIoPort(std::uint16_t port, std::uint32_t* value, int width);
// One port output of `*value`.
void WriteIoPort(std::uint16_t port, const std::uint32_t* value, int width);

// The 8 bytes of a 32-bit call gate to `routine` through the code selector 0x28, present,
// privilege level 3, no parameters.
std::array<std::uint8_t, 8> CallGateDescriptor(std::uint32_t routine);
// The 8 bytes of a read/write data segment at `base` with limit 0xFFFFF, privilege level 3.
std::array<std::uint8_t, 8> DataSegmentDescriptor(std::uint32_t base);

}  // namespace vornel
