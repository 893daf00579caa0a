// The processor-fault guard under Wine, with faults provoked for real: reads of reserved,
// uncommitted memory and a write to a read-only page fail the guarded copy and the host goes
// on; faults of several threads at once each go back to their own thread; a fault on a
// thread outside any guard goes on to the host's own handler even while another thread is
// guarded; a section of this host's own under the name the library opens for physical
// memory, holding the firmware bytes, is read whole; and the same section over a file that
// the test script cuts short while the host holds it (its pages then fault when read, which
// Windows itself would not let this host do to a mapped file) makes the view fail and the
// physical-memory read answer 0. And a host that the system tells it runs on Windows 98 (a
// compatibility setting, here Wine's per-program version) takes the Windows 9x methods on an
// NT system, whose descriptor tables user code cannot reach: they fault, and the methods
// answer 0 with their defaults.
#include <windows.h>
#include <winternl.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../common/check.h"
#include "backend_checks.h"
#include "collector/hardware_collector.h"
#include "platform/platform.h"
#include "platform/win32/fault_guard.h"

namespace backend_host {
namespace {

using vornel::platform::win32_backend::CopyGuarded;
using vornel::platform::win32_backend::Guarded;

constexpr SIZE_T kRegion = 0x10000;

// A region of address space reserved and never committed: every access faults.
struct ReservedRegion {
  ReservedRegion() : bytes(::VirtualAlloc(nullptr, kRegion, MEM_RESERVE, PAGE_NOACCESS)) {}
  ~ReservedRegion() {
    if (bytes != nullptr) ::VirtualFree(bytes, 0, MEM_RELEASE);
  }
  void* bytes;
};

// A thread outside any guard that faults; the host's own handler (added after the guard's,
// so it runs only when the guard passes the fault on) ends that thread with a known code.
std::atomic<DWORD> g_unguardedThread{0};
constexpr DWORD kEndedByHostHandler = 7;

[[noreturn]] void EndUnguardedThread() { ::ExitThread(kEndedByHostHandler); }

LONG CALLBACK HostHandler(EXCEPTION_POINTERS* exception) {
  if (::GetCurrentThreadId() != g_unguardedThread.load() ||
      exception->ExceptionRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  CONTEXT* context = exception->ContextRecord;
#if defined(_WIN64)
  context->Rsp = (context->Rsp & ~static_cast<DWORD64>(15)) - 8;
  context->Rip = reinterpret_cast<DWORD64>(&EndUnguardedThread);
#else
  context->Esp = (context->Esp & ~static_cast<DWORD>(15)) - 4;
  context->Eip = reinterpret_cast<DWORD>(&EndUnguardedThread);
#endif
  return EXCEPTION_CONTINUE_EXECUTION;
}

DWORD WINAPI FaultUnguarded(void* address) {
  g_unguardedThread = ::GetCurrentThreadId();
  return *static_cast<volatile const DWORD*>(address);  // never returns: the host's handler ends it
}

using NtCreateSectionFunction = LONG(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PLARGE_INTEGER, ULONG, ULONG,
                                             HANDLE);
using RtlInitUnicodeStringFunction = VOID(NTAPI*)(PUNICODE_STRING, PCWSTR);

// A section of 1 MiB under the name the library opens for physical memory, holding `firmware`
// at 0xF0000: pagefile-backed, or backed by `file`, which the caller may then cut short so
// that the section's pages past its end cannot be read.
HANDLE MakePhysicalMemorySection(const std::string& firmware, HANDLE file = nullptr) {
  const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  const auto create = reinterpret_cast<NtCreateSectionFunction>(
      reinterpret_cast<void*>(::GetProcAddress(ntdll, "NtCreateSection")));
  const auto initName = reinterpret_cast<RtlInitUnicodeStringFunction>(
      reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlInitUnicodeString")));
  if (create == nullptr || initName == nullptr) return nullptr;
  UNICODE_STRING name{};
  initName(&name, L"\\Device\\PhysicalMemory");
  OBJECT_ATTRIBUTES attributes{};
  attributes.Length = sizeof attributes;
  attributes.ObjectName = &name;
  LARGE_INTEGER size;
  size.QuadPart = 0x100000;
  HANDLE section = nullptr;
  const LONG status = create(&section, SECTION_ALL_ACCESS, &attributes, &size, PAGE_READWRITE, SEC_COMMIT, file);
  if (status < 0) return nullptr;
  if (auto* bytes = static_cast<char*>(::MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0x100000))) {
    std::memcpy(bytes + 0xF0000, firmware.data(), firmware.size());
    ::UnmapViewOfFile(bytes);
  }
  return section;
}

}  // namespace

void CheckFaultGuard() {
  const ReservedRegion reserved;
  if (!wine_check::Expect(reserved.bytes != nullptr, "a reserved region for the fault checks")) return;

  char copy[16] = {};
  wine_check::Expect(!CopyGuarded(copy, reserved.bytes, sizeof copy), "a read of reserved memory fails the copy");
  const char text[] = "guarded copy";
  wine_check::Expect(CopyGuarded(copy, text, sizeof text) && std::strcmp(copy, text) == 0,
                     "after a fault, a copy of readable memory succeeds");
  void* const readOnly = ::VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READONLY);
  wine_check::Expect(readOnly != nullptr && !CopyGuarded(readOnly, text, sizeof text),
                     "a write to a read-only page fails the copy");
  if (readOnly != nullptr) ::VirtualFree(readOnly, 0, MEM_RELEASE);
  bool innerFailed = false;
  const bool outer = Guarded([&] { innerFailed = !CopyGuarded(copy, reserved.bytes, 4); });
  wine_check::Expect(outer && innerFailed, "a fault in a guard inside a guard ends the inner one only");

  // Threads faulting and copying at once: each answer is its own thread's.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        char bytes[8] = {};
        const bool faulting = (t + round) % 2 == 0;
        const bool ok = CopyGuarded(bytes, faulting ? reserved.bytes : static_cast<const void*>(text), sizeof bytes);
        if (ok == faulting) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  wine_check::ExpectEqual(wrong.load(), 0, "threads: every guarded copy answers for its own thread");

  // A fault outside the guard, while another thread is guarded, is the host's.
  void* const hostHandler = ::AddVectoredExceptionHandler(0, HostHandler);
  std::atomic<bool> unguardedDone{false};
  DWORD unguardedCode = 0;
  const bool guardedRan = Guarded([&] {
    const HANDLE thread = ::CreateThread(nullptr, 0, FaultUnguarded, reserved.bytes, 0, nullptr);
    if (thread != nullptr) {
      ::WaitForSingleObject(thread, 10000);
      ::GetExitCodeThread(thread, &unguardedCode);
      ::CloseHandle(thread);
    }
    unguardedDone = true;
  });
  if (hostHandler != nullptr) ::RemoveVectoredExceptionHandler(hostHandler);
  wine_check::Expect(guardedRan && unguardedDone, "the guarded body runs to its end while another thread faults");
  wine_check::ExpectEqual(unguardedCode, kEndedByHostHandler, "the other thread's fault goes on to the host's handler");

  // The physical-memory read over a section that holds the firmware bytes.
  vornel::CHardwareCollector collector;
  std::vector<std::uint8_t> area(0xFFFF + 1, 0);
  const std::string firmware = "Award Modular BIOS";
  if (const HANDLE readable = MakePhysicalMemorySection(firmware)) {
    wine_check::ExpectEqual(collector.ReadPhysicalMemoryNt(0xF0000, 0xFFFF, area.data()), 1,
                            "a section with the firmware bytes: the read answers 1");
    wine_check::ExpectEqual(std::string(reinterpret_cast<const char*>(area.data()), firmware.size()), firmware,
                            "the bytes read are the section's at 0xF0000");
    ::CloseHandle(readable);
  } else {
    wine_check::Expect(false, "a section named \\Device\\PhysicalMemory is made");
  }
}

int RunCutSectionCase(const std::string& path) {
  const std::string firmware = "Award Modular BIOS";
  const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS, 0,
                                    nullptr);
  LARGE_INTEGER end;
  end.QuadPart = 0x100000;
  const bool sized = file != INVALID_HANDLE_VALUE && ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) &&
                     ::SetEndOfFile(file);
  const HANDLE section = sized ? MakePhysicalMemorySection(firmware, file) : nullptr;
  if (wine_check::Expect(section != nullptr, "a file-backed section named \\Device\\PhysicalMemory is made")) {
    // Tell the script, then wait (at most 20 s) until it has cut the file.
    const HANDLE ready = ::CreateFileA((path + ".ready").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (ready != INVALID_HANDLE_VALUE) ::CloseHandle(ready);
    LARGE_INTEGER size{};
    size.QuadPart = 1;
    for (int wait = 0; wait < 200 && ::GetFileSizeEx(file, &size) && size.QuadPart != 0; ++wait) ::Sleep(100);
    if (wine_check::ExpectEqual(size.QuadPart, 0, "the script cut the section's file")) {
      vornel::CHardwareCollector collector;
      std::vector<std::uint8_t> area(0xFFFF + 1, 0);
      wine_check::ExpectEqual(collector.ReadPhysicalMemoryNt(0xF0000, 0xFFFF, area.data()), 0,
                              "a section whose pages fault: the physical-memory read answers 0");
      wine_check::ExpectEqual(collector.ReadPhysicalMemory(0xF0000, 0xFFFF, area.data()), 0,
                              "the same through the platform's choice of reader");
    }
    ::CloseHandle(section);
  }
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  return wine_check::Finish("cut section");
}

int RunReportedWindows9xCase() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  const bool reported = ::GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
  if (wine_check::Expect(reported, "the system reports Windows 9x to this host")) {
    vornel::CHardwareCollector collector;
    wine_check::Expect(!collector.NtPlatform(), "the collector takes the Windows 9x methods");
    std::vector<std::uint8_t> area(0xFFFF + 1, 0);
    // The backend sees through the reported version (the native RtlGetVersion says NT) and
    // never touches the descriptor tables: every 9x operation fails, and the methods answer 0.
    wine_check::ExpectEqual(collector.ReadPhysicalMemory(0xF0000, 0xFFFF, area.data()), 0,
                            "the physical-memory read through a data segment answers 0");
    wine_check::ExpectEqual(collector.IdentifyDrivePorts(), 0, "IDENTIFY through the IDE ports answers 0");
    std::string serial;
    wine_check::ExpectEqual(collector.ReadBiosSerial(serial), 0, "the BIOS serial's firmware read fails");
    wine_check::ExpectEqual(serial, std::string(30, '0'), "the BIOS serial is the default of thirty zeros");
  }
  return wine_check::Finish("reported Windows 9x");
}

}  // namespace backend_host
