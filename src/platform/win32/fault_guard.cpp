// The processor-fault guard: a recovery point per thread (a thread-local slot of the system's
// own, which reading never allocates, so the handler can look at it whatever the thread was
// doing), a vectored handler present while any guarded call runs, and a landing routine that
// the handler makes the faulting thread continue in, which jumps back to the recovery point.
#include "platform/win32/fault_guard.h"

#include <cstdint>
#include <cstring>

#include "platform/win32/windows_api.h"

namespace vornel::platform::win32_backend {
namespace {

struct RecoveryPoint {
  void* jump[5];                 // __builtin_setjmp's buffer
  volatile LONG armed = 0;       // the body is running: a fault goes back to `jump`
  RecoveryPoint* outer = nullptr;  // the point of a guarded call this one runs inside
#if !defined(_WIN64)
  DWORD threadSegment = 0;  // FS, the thread's own segment, which a body may have changed
#endif
};

// The thread-local slot holding each thread's innermost recovery point, given back when the
// library is unloaded.
class RecoverySlot {
 public:
  RecoverySlot() : m_index(::TlsAlloc()) {}
  ~RecoverySlot() {
    if (Valid()) ::TlsFree(m_index);
  }
  RecoverySlot(const RecoverySlot&) = delete;
  RecoverySlot& operator=(const RecoverySlot&) = delete;

  bool Valid() const { return m_index != TLS_OUT_OF_INDEXES; }
  DWORD Index() const { return m_index; }

 private:
  DWORD m_index;
};

RecoverySlot& TheRecoverySlot() {
  static RecoverySlot slot;
  return slot;
}

// The slot's index for the handler and the landing, set before any handler is added.
volatile DWORD g_slotIndex = TLS_OUT_OF_INDEXES;

// This thread's innermost recovery point. TlsGetValue clears the thread's last error, which
// the faulting code or the host's own handlers may still read: it is put back.
RecoveryPoint* CurrentPoint() {
  const DWORD lastError = ::GetLastError();
  void* const point = ::TlsGetValue(g_slotIndex);
  ::SetLastError(lastError);
  return static_cast<RecoveryPoint*>(point);
}

bool IsProcessorFault(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
      return true;
    default:
      return false;
  }
}

// Where a faulting thread continues: back to its recovery point, on its own stack.
[[noreturn]] void LandAtRecoveryPoint() { __builtin_longjmp(CurrentPoint()->jump, 1); }

// Takes a processor fault of a thread inside a guarded body; anything else, and every fault
// of other threads or outside a body, goes on to the host's handlers.
LONG CALLBACK OnProcessorFault(EXCEPTION_POINTERS* exception) {
  if (!IsProcessorFault(exception->ExceptionRecord->ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;
  RecoveryPoint* const point = CurrentPoint();
  if (point == nullptr || point->armed == 0) return EXCEPTION_CONTINUE_SEARCH;
  point->armed = 0;  // a second fault before the jump is not ours to take
  CONTEXT* const context = exception->ContextRecord;
  // Continue in the landing as if called from the faulting instruction, on an aligned stack
  // below everything the body had on it.
#if defined(_WIN64)
  context->Rsp = (context->Rsp & ~static_cast<DWORD64>(15)) - 8;
  context->Rip = reinterpret_cast<DWORD64>(&LandAtRecoveryPoint);
#else
  context->Esp = (context->Esp & ~static_cast<DWORD>(15)) - 4;
  context->Eip = reinterpret_cast<DWORD>(&LandAtRecoveryPoint);
  context->SegFs = point->threadSegment;  // the landing reads its thread's data through FS
#endif
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

__attribute__((noinline)) bool RunGuarded(void (*body)(void*), void* context) noexcept {
  const RecoverySlot& slot = TheRecoverySlot();
  if (!slot.Valid()) return false;
  g_slotIndex = slot.Index();
  RecoveryPoint point;
  point.outer = static_cast<RecoveryPoint*>(::TlsGetValue(slot.Index()));
#if !defined(_WIN64)
  std::uint16_t segment = 0;
  __asm__ volatile("movw %%fs, %0" : "=r"(segment));
  point.threadSegment = segment;
#endif
  if (!::TlsSetValue(slot.Index(), &point)) return false;
  void* volatile handler = ::AddVectoredExceptionHandler(1, OnProcessorFault);
  volatile bool completed = false;
  if (handler != nullptr) {
    if (__builtin_setjmp(point.jump) == 0) {
      point.armed = 1;
      body(context);
      point.armed = 0;
      completed = true;
    }
    ::RemoveVectoredExceptionHandler(handler);
  }
  ::TlsSetValue(slot.Index(), point.outer);
  return completed;
}

bool CopyGuarded(void* destination, const void* source, std::size_t length) noexcept {
  struct Copy {
    void* destination;
    const void* source;
    std::size_t length;
  } copy{destination, source, length};
  return RunGuarded(
      [](void* argument) {
        const Copy* c = static_cast<const Copy*>(argument);
        std::memcpy(c->destination, c->source, c->length);
      },
      &copy);
}

}  // namespace vornel::platform::win32_backend
