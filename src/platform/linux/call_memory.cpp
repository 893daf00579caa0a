// The per-thread memory of one collector's call.
#include "platform/linux/call_memory.h"

namespace vornel::platform::linux_backend {
namespace {

struct ThreadCall {
  int depth = 0;
  std::optional<CallMemory> memory;
};

thread_local ThreadCall t_call;

}  // namespace

void BeginCallMemory() noexcept {
  if (t_call.depth++ == 0) t_call.memory.reset();
}

void EndCallMemory() noexcept {
  if (t_call.depth > 0 && --t_call.depth == 0) t_call.memory.reset();
}

CallMemory* CurrentCallMemory() noexcept {
  if (t_call.depth == 0) return nullptr;
  if (!t_call.memory) {
    try {
      t_call.memory.emplace();
    } catch (...) {
      return nullptr;  // no memory for the memory: read afresh
    }
  }
  return &*t_call.memory;
}

}  // namespace vornel::platform::linux_backend
