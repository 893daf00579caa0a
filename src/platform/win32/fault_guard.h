// Processor faults as failures: the backend's accesses to memory it does not own (a mapped
// view of physical memory, the descriptor tables, a port call through a gate) run under a
// guard, so that an access violation, an in-page error or a privileged instruction there
// makes the operation fail instead of ending the host. C++'s catch does not see these faults
// under MinGW; the guard is a vectored exception handler, added for the guarded call only,
// that sends the faulting thread back to a recovery point of its own.
#pragma once

#include <cstddef>
#include <type_traits>

namespace vornel::platform::win32_backend {

// Runs `body(context)` and answers whether it ran to its end; false when a processor fault
// on this thread stopped it (or the guard could not be set up, in which case it did not
// run). A stopped body is left where it faulted, its destructors not run: a body owns
// nothing, it only touches memory (a copy, one instruction).
bool RunGuarded(void (*body)(void*), void* context) noexcept;

// The same with a callable of the caller's.
template <typename Body>
bool Guarded(Body&& body) noexcept {
  using Callable = std::remove_reference_t<Body>;
  return RunGuarded([](void* callable) { (*static_cast<Callable*>(callable))(); },
                    const_cast<void*>(static_cast<const void*>(&body)));
}

// Copies `length` bytes from `source`; false when reading or writing them faulted (the
// destination then holds part of them).
bool CopyGuarded(void* destination, const void* source, std::size_t length) noexcept;

}  // namespace vornel::platform::win32_backend
