/* The library side of the round benchmarks: loads libvornel.so by path, as a host does, and
 * times what the floor program (floor.c) times, in the same modes and with the same output.
 *
 *   library LIBRARY answers | round | first | licence | snapshot | tcp N
 *   library - native | native-answers
 * "first", "licence" and "snapshot" are one figure of a freshly started process: the dlopen
 * is timed with the first calls in the first two, and left out of the third. "tcp N" opens N
 * TCP connections of its own on 127.0.0.1 and times warm DLL_VN_GetLocalIP, whose native path
 * looks for the process's own connection. LIBRARY "-" takes the exports from the program
 * itself (vornel_round_native, which carries the core and the Linux backend); "native" and
 * "native-answers" there mark the snapshot empty first, so every export takes its native
 * source. */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "own_connections.h"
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
  void* library = strcmp(path, "-") == 0 ? dlopen(NULL, RTLD_NOW) : dlopen(path, RTLD_NOW | RTLD_LOCAL);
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

/* Warm DLL_VN_GetLocalIP: the median of 11 batches, and its answer. */
static void TimeLocalIp(void) {
  g_text[3](g_buffer, sizeof g_buffer);
  enum { kBatches = 11, kPerBatch = 20 };
  long long ip[kBatches];
  for (int b = 0; b < kBatches; ++b) {
    const long long t = Now();
    for (int i = 0; i < kPerBatch; ++i) g_text[3](g_buffer, sizeof g_buffer);
    ip[b] = (Now() - t) / kPerBatch;
  }
  const int32_t n = g_text[3](g_buffer, sizeof g_buffer);
  printf("tcp-ip %lld\ntcp-answer %.*s\n", Median(ip, kBatches), (int)n, g_buffer);
}

/* The switch of the linked program to the native path (empty_snapshot.cpp). */
static int EmptySnapshot(void) {
  void (*empty)(void);
  *(void**)&empty = dlsym(RTLD_DEFAULT, "VornelBenchEmptySnapshot");
  if (empty == NULL) {
    fprintf(stderr, "the native modes need the program with the library linked in (vornel_round_native -)\n");
    return 0;
  }
  empty();
  return 1;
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
  if (strcmp(mode, "native") == 0 || strcmp(mode, "native-answers") == 0) {
    if (!EmptySnapshot()) return 1;
    mode += strlen("native");
    mode = *mode ? mode + 1 : "round";
  }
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
  } else if (strcmp(mode, "tcp") == 0 && argc > 3) {
    if (!OpenOwnConnections(atoi(argv[3]))) {
      perror("own connections");
      return 1;
    }
    TimeLocalIp();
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
