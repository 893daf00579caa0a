// Times VornelDll.dll under Wine: the first DLL_VN_GetCPUSerial of the process (the snapshot
// load) against the mean of later calls. Prints figures only.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>

// Loads the library named by the first argument and brackets one call, then a batch, with counter
// readings; exits 2 without an argument, 1 when the library or export is not found.
int main(int argc, char** argv) {
  if (argc < 2) return 2;
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  HMODULE module = LoadLibraryA(argv[1]);
  if (module == nullptr) return 1;
  using TextExport = int(__stdcall*)(char*, int);
  const auto call = reinterpret_cast<TextExport>(reinterpret_cast<void*>(GetProcAddress(module, "DLL_VN_GetCPUSerial")));
  if (call == nullptr) return 1;
  char buffer[256];
  QueryPerformanceCounter(&start);
  // Nothing may call the export earlier, or the one-time load would escape this span.
  call(buffer, sizeof buffer);
  QueryPerformanceCounter(&end);
  // Ticks over ticks per second give seconds: 25000 ticks at 10 MHz are 0.0025, printed as 2.500
  // ms.
  const double first = static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
  constexpr int kLater = 100000;
  QueryPerformanceCounter(&start);
  for (int i = 0; i < kLater; ++i) call(buffer, sizeof buffer);
  QueryPerformanceCounter(&end);
  const double later =
      static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart) / kLater;
  std::printf("first call (snapshot load): %.3f ms\nlater call: %.3f us\n", first * 1e3, later * 1e6);
  FreeLibrary(module);
  return 0;
}
