// A call made the way a compiled 32-bit caller makes it, with the stack pointer and the
// callee-saved registers recorded around it, so a host can check which convention the
// callee really follows.
#pragma once

#include <cstdint>

struct StackCallRecord {
  std::uint32_t eax;        // the callee's return register
  std::uint32_t espBefore;  // ESP at the call, after the arguments were pushed
  std::uint32_t espAfter;   // ESP after the callee returned
  std::uint32_t ebx;        // callee-saved registers after the call; before it they held
  std::uint32_t esi;        // the sentinels below
  std::uint32_t edi;
};

constexpr std::uint32_t kEbxSentinel = 0x11B0B0B1u;
constexpr std::uint32_t kEsiSentinel = 0x22C0C0C2u;
constexpr std::uint32_t kEdiSentinel = 0x33D0D0D3u;

// Pushes `count` 32-bit arguments right to left (arguments[0] ends on top), loads the
// sentinels, calls `entry`, records, and restores the stack whatever the callee removed.
extern "C" void __cdecl CallRecordingStack(const void* entry, const std::uint32_t* arguments, std::uint32_t count,
                                           StackCallRecord* record);

// Bytes the callee removed from the stack: 4 per argument for stdcall, 0 for cdecl.
inline std::uint32_t BytesPopped(const StackCallRecord& record) { return record.espAfter - record.espBefore; }
