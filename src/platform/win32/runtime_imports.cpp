// Functions the statically linked runtime calls that Windows XP does not have, given to it
// here so that the DLL does not import them and still loads on XP. The runtime calls each
// through its import slot (`__imp_NAME`); defining the slot in the DLL's own code makes the
// linker take it instead of the system library's, and the slot leads to the system's
// function when the system has one, else to an equivalent built on what XP has.
#include <atomic>
#include <cstdint>

#include "platform/win32/windows_api.h"

namespace vornel::platform::win32_backend {
namespace {

using TickCount64Function = ULONGLONG(WINAPI*)();

// GetTickCount64 (Windows Vista on), looked up once; the lookup may race, with one answer.
std::atomic<bool> g_tickCountLooked{false};
std::atomic<TickCount64Function> g_systemTickCount64{nullptr};

TickCount64Function SystemTickCount64() {
  if (!g_tickCountLooked.load(std::memory_order_acquire)) {
    TickCount64Function found = nullptr;
    if (const HMODULE kernel = ::GetModuleHandleA("kernel32.dll")) {
      found = reinterpret_cast<TickCount64Function>(reinterpret_cast<void*>(::GetProcAddress(kernel, "GetTickCount64")));
    }
    g_systemTickCount64.store(found, std::memory_order_relaxed);
    g_tickCountLooked.store(true, std::memory_order_release);
  }
  return g_systemTickCount64.load(std::memory_order_relaxed);
}

// GetTickCount's 32-bit count carried on past each wrap (every 49.7 days): the last count
// handed out holds the wraps seen, so the count keeps rising as long as it is read at least
// once a wrap, as the runtime's waits do.
std::atomic<std::uint64_t> g_lastTickCount{0};

std::uint64_t ExtendedTickCount() {
  std::uint64_t last = g_lastTickCount.load(std::memory_order_relaxed);
  for (;;) {
    const std::uint32_t now = ::GetTickCount();
    std::uint64_t wraps = last >> 32;
    if (now < static_cast<std::uint32_t>(last)) ++wraps;
    const std::uint64_t count = (wraps << 32) | now;
    if (count <= last) return last;  // another thread got further meanwhile
    if (g_lastTickCount.compare_exchange_weak(last, count, std::memory_order_relaxed)) return count;
  }
}

ULONGLONG WINAPI TickCount64() {
  if (const TickCount64Function system = SystemTickCount64()) return system();
  return ExtendedTickCount();
}

}  // namespace
}  // namespace vornel::platform::win32_backend

#if defined(_WIN64)
#define VORNEL_IMPORT_SLOT(name, arguments) "__imp_" #name
#else
#define VORNEL_IMPORT_SLOT(name, arguments) "__imp__" #name "@" #arguments
#endif

extern "C" {
// The slot the runtime's threads library reads GetTickCount64 through.
extern ULONGLONG(WINAPI* const vornel_GetTickCount64_slot)() __asm__(VORNEL_IMPORT_SLOT(GetTickCount64, 0));
ULONGLONG(WINAPI* const vornel_GetTickCount64_slot)() = &vornel::platform::win32_backend::TickCount64;
}
