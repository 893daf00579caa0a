/* The library side of the round benchmarks: loads libvornel.so by path, as a host does, and
 * times what the floor program (floor.c) times, in the same modes and with the same output.
 *
 *   library LIBRARY answers | round | first | licence | snapshot
 * "first", "licence" and "snapshot" are one figure of a freshly started process: the dlopen
 * is timed with the first calls in the first two, and left out of the third. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "vornel/vornel.h"

typedef int32_t (*TextFunction)(char*, int32_t);
typedef int32_t (*MacFunction)(char*, int32_t, uint32_t);
typedef HardwareTextLengths (*HardwareFunction)(char*, char*, char*);

static const char* const kTextNames[] = {"DLL_VN_GetVornel",     "DLL_VN_GetHDDInfo",      "DLL_VN_GetCPUSerial",
                                         "DLL_VN_GetLocalIP",    "DLL_VN_GetBIOSSerial",   "DLL_VN_GetMACAddressNetBios",
                                         "DLL_VN_GetBiosDate",   "DLL_VN_GetCpuBrand",     "DLL_VN_GetComputerName",
                                         "DLL_VN_GetGUID",       "DLL_VN_GetMachineCode"};
enum { kTexts = sizeof kTextNames / sizeof kTextNames[0] };
static TextFunction g_text[kTexts];
static MacFunction g_macInfo;
static HardwareFunction g_hardware;
static char g_buffer[VORNEL_HARDWARE_TEXT_MAX], g_hdd[VORNEL_HARDWARE_TEXT_MAX], g_mac[VORNEL_HARDWARE_TEXT_MAX];

static long long Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static int Load(const char* path) {
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    fprintf(stderr, "%s\n", dlerror());
    return 0;
  }
  for (int i = 0; i < kTexts; ++i) {
    *(void**)&g_text[i] = dlsym(library, kTextNames[i]);
    if (g_text[i] == NULL) return 0;
  }
  *(void**)&g_macInfo = dlsym(library, "DLL_VN_GetMACInfo");
  *(void**)&g_hardware = dlsym(library, "DLL_VN_GetHardware");
  return g_macInfo != NULL && g_hardware != NULL;
}

/* The thirteen exports once each. */
static void Round(void) {
  for (int i = 0; i < kTexts; ++i) g_text[i](g_buffer, sizeof g_buffer);
  g_macInfo(g_buffer, sizeof g_buffer, 0xF7);
  g_hardware(g_buffer, g_hdd, g_mac);
}

static int CompareLong(const void* a, const void* b) {
  const long long x = *(const long long*)a, y = *(const long long*)b;
  return x < y ? -1 : x > y;
}

static long long Median(long long* values, int count) {
  qsort(values, (size_t)count, sizeof *values, CompareLong);
  return values[count / 2];
}

static void PrintAnswer(const char* name, int32_t length, const char* text) {
  printf("%s ", name);
  for (int32_t i = 0; i < length; ++i) printf("%02x", (unsigned char)text[i]);
  printf("\n");
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s LIBRARY answers|round|first|licence|snapshot\n", argv[0]);
    return 2;
  }
  const char* mode = argv[2];
  const long long start = Now();
  if (!Load(argv[1])) return 1;
  if (strcmp(mode, "answers") == 0) {
    for (int i = 0; i < kTexts; ++i) {
      if (strcmp(kTextNames[i], "DLL_VN_GetGUID") == 0) continue;
      const int32_t n = g_text[i](g_buffer, sizeof g_buffer);
      PrintAnswer(kTextNames[i], n, g_buffer);
      if (i == 1) PrintAnswer("DLL_VN_GetMACInfo:0xF7", g_macInfo(g_buffer, sizeof g_buffer, 0xF7), g_buffer);
    }
  } else if (strcmp(mode, "first") == 0) {
    Round();
    printf("first %lld\n", Now() - start);
  } else if (strcmp(mode, "licence") == 0) {
    g_text[10](g_buffer, sizeof g_buffer);
    printf("licence %lld\n", Now() - start);
  } else if (strcmp(mode, "snapshot") == 0) {
    const long long t = Now();
    g_text[2](g_buffer, sizeof g_buffer);  /* the CPU serial: the snapshot, then one value of it */
    printf("snapshot %lld\n", Now() - t);
  } else if (strcmp(mode, "round") == 0) {
    for (int i = 0; i < 3; ++i) Round();
    enum { kBatches = 11, kPerBatch = 50 };
    long long round[kBatches], vornel[kBatches], hardware[kBatches];
    for (int b = 0; b < kBatches; ++b) {
      long long t = Now();
      for (int i = 0; i < kPerBatch; ++i) Round();
      round[b] = (Now() - t) / kPerBatch;
      t = Now();
      for (int i = 0; i < kPerBatch; ++i) g_text[0](g_buffer, sizeof g_buffer);
      vornel[b] = (Now() - t) / kPerBatch;
      t = Now();
      for (int i = 0; i < kPerBatch; ++i) g_hardware(g_buffer, g_hdd, g_mac);
      hardware[b] = (Now() - t) / kPerBatch;
    }
    printf("warm-round %lld\nwarm-vornel %lld\nwarm-hardware %lld\n", Median(round, kBatches),
           Median(vornel, kBatches), Median(hardware, kBatches));
  } else {
    fprintf(stderr, "unknown mode %s\n", mode);
    return 2;
  }
  return 0;
}
