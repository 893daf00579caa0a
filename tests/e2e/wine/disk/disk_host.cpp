// A host of VornelDll.dll for the disk and BIOS serial end-to-end test: loads the library by
// its full path, prints DLL_VN_GetHDDInfo and DLL_VN_GetBIOSSerial as NAME=VALUE lines, then
// calls both many more times and prints how the process's handle count and module list
// changed over those calls (both must stay as they were).
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using TextExport = int(__stdcall*)(char*, int);

std::string Call(HMODULE library, const char* name) {
  const auto call = reinterpret_cast<TextExport>(reinterpret_cast<void*>(GetProcAddress(library, name)));
  if (call == nullptr) return "<no export>";
  char buffer[512];
  const int length = call(buffer, sizeof buffer);
  return std::string(buffer, static_cast<size_t>(length < 0 ? 0 : (length > 511 ? 511 : length)));
}

// The process's handle count where the system keeps one; else the value a new handle gets,
// which moves on when handles are left open (freed entries are handed out again first).
unsigned long HandleCount() {
  DWORD count = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &count) && count != 0) return count;
  const HANDLE probe = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  const unsigned long value = static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(probe));
  CloseHandle(probe);
  return value;
}

int ModuleCount() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  MODULEENTRY32 entry;
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry)) ++count;
  CloseHandle(snapshot);
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: disk_host.exe FULL-PATH-OF-VornelDll.dll\n");
    return 2;
  }
  const HMODULE library = LoadLibraryA(argv[1]);
  if (library == nullptr) {
    std::printf("FAIL cannot load %s\n", argv[1]);
    return 1;
  }
  // The first calls may set up what a process keeps (COM, the snapshot): counted after them.
  std::printf("DLL_VN_GetHDDInfo=%s\n", Call(library, "DLL_VN_GetHDDInfo").c_str());
  std::printf("DLL_VN_GetBIOSSerial=%s\n", Call(library, "DLL_VN_GetBIOSSerial").c_str());
  const unsigned long handlesBefore = HandleCount();
  const int modulesBefore = ModuleCount();
  for (int i = 0; i < 20; ++i) {
    Call(library, "DLL_VN_GetHDDInfo");
    Call(library, "DLL_VN_GetBIOSSerial");
  }
  // A check of the check: a handle deliberately left open must show.
  if (std::getenv("DISK_HOST_LEAK_ONE") != nullptr) CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::printf("handles=%lu,%lu\n", handlesBefore, HandleCount());
  std::printf("modules=%d,%d\n", modulesBefore, ModuleCount());
  FreeLibrary(library);
  return 0;
}
