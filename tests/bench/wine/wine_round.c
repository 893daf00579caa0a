/* The warm round under Wine: loads VornelDll.dll by its full path, calls the thirteen exports
 * once to load the snapshot, then prints the median of 11 batches of warm rounds (and of warm
 * DLL_VN_GetVornel), in microseconds; "direct" times the Windows calls a warm summary stands
 * on, made here directly: the system directory, the volume information of its drive (the
 * label with the serial, then the file-system name alone, as the summary asks twice), its
 * size, the two companion loads that fail, and the physical-memory section that Wine refuses.
 *   wine wine_round.exe C:\\path\\VornelDll.dll | direct */
#include <windows.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef int32_t(__stdcall* TextFunction)(char*, int32_t);
typedef int32_t(__stdcall* MacFunction)(char*, int32_t, uint32_t);
typedef struct { int32_t a, b, c; } Lengths;
typedef Lengths(__stdcall* HardwareFunction)(char*, char*, char*);

static const char* const kNames[] = {"DLL_VN_GetVornel", "DLL_VN_GetHDDInfo", "DLL_VN_GetCPUSerial", "DLL_VN_GetLocalIP",
                                     "DLL_VN_GetBIOSSerial", "DLL_VN_GetMACAddressNetBios", "DLL_VN_GetBiosDate",
                                     "DLL_VN_GetCpuBrand", "DLL_VN_GetComputerName", "DLL_VN_GetGUID",
                                     "DLL_VN_GetMachineCode"};
static TextFunction g_text[11];
static MacFunction g_mac;
static HardwareFunction g_hardware;
static char g_a[8192], g_b[8192], g_c[8192];

static double Seconds(void) {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return (double)now.QuadPart / (double)frequency.QuadPart;
}

static int Compare(const void* x, const void* y) {
  const double a = *(const double*)x, b = *(const double*)y;
  return a < b ? -1 : a > b;
}

static void Round(void) {
  for (int i = 0; i < 11; ++i) g_text[i](g_a, sizeof g_a);
  g_mac(g_a, sizeof g_a, 0xF7);
  g_hardware(g_a, g_b, g_c);
}

static void DirectSummary(void) {
  char directory[MAX_PATH], label[64], fileSystem[64];
  DWORD serial = 0, component = 0, flags = 0;
  ULARGE_INTEGER available, total, free;
  GetSystemDirectoryA(directory, sizeof directory);
  GetVolumeInformationA("C:\\", label, sizeof label, &serial, &component, &flags, fileSystem, sizeof fileSystem);
  GetDiskFreeSpaceExA("C:", &available, &total, &free);
  GetVolumeInformationA("C:\\", NULL, 0, NULL, NULL, &flags, fileSystem, 10);
  for (int i = 0; i < 2; ++i) {
    HMODULE companion = LoadLibraryA(i == 0 ? "C:\\nowhere\\Ostrevi.dll" : "C:\\nowhere-else\\Ostrevi.dll");
    if (companion) FreeLibrary(companion);
  }
}

typedef void (*Timed)(void);
static double Median(Timed work, int perBatch) {
  double batches[11];
  for (int b = 0; b < 11; ++b) {
    const double start = Seconds();
    for (int i = 0; i < perBatch; ++i) work();
    batches[b] = (Seconds() - start) / perBatch * 1e6;
  }
  qsort(batches, 11, sizeof batches[0], Compare);
  return batches[5];
}

static void Vornel(void) { g_text[0](g_a, sizeof g_a); }

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (strcmp(argv[1], "direct") == 0) {
    DirectSummary();
    printf("direct-summary %.1f\n", Median(DirectSummary, 50));
    return 0;
  }
  HMODULE library = LoadLibraryA(argv[1]);
  if (library == NULL) return 1;
  for (int i = 0; i < 11; ++i) g_text[i] = (TextFunction)(void*)GetProcAddress(library, kNames[i]);
  g_mac = (MacFunction)(void*)GetProcAddress(library, "DLL_VN_GetMACInfo");
  g_hardware = (HardwareFunction)(void*)GetProcAddress(library, "DLL_VN_GetHardware");
  Round();
  printf("warm-round %.1f\nwarm-vornel %.1f\n", Median(Round, 20), Median(Vornel, 20));
  return 0;
}
