// A call made the way a compiled caller of this architecture makes it, with the stack pointer
// and the callee-saved registers recorded around it, so a host can check which convention the
// callee really follows. The thunk is written per architecture (stack_call_x86.cpp,
// stack_call_x64.cpp); the build picks one.
#pragma once

#include <cstdint>

constexpr int kMaxSavedRegisters = 18;

struct StackCallRecord {
  std::uintptr_t result;    // EAX or RAX after the call
  std::uintptr_t spBefore;  // the stack pointer at the call, with the arguments in place
  std::uintptr_t spAfter;   // the stack pointer after the callee returned
  // The callee-saved registers: loaded from here before the call (the caller fills in
  // sentinels), stored here after it.
  std::uintptr_t saved[kMaxSavedRegisters];
};

// How many of `saved` the convention keeps, and their names.
extern const int kSavedRegisterCount;
extern const char* const kSavedRegisterNames[];
// True for stdcall (the callee removes its arguments), false for x64 (the caller does).
extern const bool kCalleeRemovesArguments;
// Arguments that travel in registers (x64: 4), padded by the caller when there are fewer.
extern const std::uint32_t kRegisterArguments;
// Bits a caller may leave in a register or slot above a 32-bit argument (x64: the upper half
// of the register, which the callee must ignore); 0 where a 32-bit argument fills its slot.
extern const std::uintptr_t kNarrowArgumentFill;

// x86: pushes `count` arguments right to left (arguments[0] ends on top). x64: loads the first
// four into RCX, RDX, R8, R9 (count is at most 4) and gives the callee its 32-byte home area.
// Then loads the sentinels, calls `entry`, records, and restores the stack and registers.
extern "C" void CallRecordingStack(const void* entry, const std::uintptr_t* arguments, std::uint32_t count,
                                   StackCallRecord* record);

// Bytes the callee removed from the stack: 4 per argument for stdcall, 0 for cdecl and x64.
inline std::uintptr_t BytesPopped(const StackCallRecord& record) { return record.spAfter - record.spBefore; }
