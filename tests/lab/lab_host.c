/* The lab's host program: loads libvornel.so by its full path, as any host does, and prints
 * the bytes of every export's answer as one JSON line, in hexadecimal, so that the runner can
 * compare answers byte for byte (the machine code is raw bytes, not text).
 *
 *   lab_host LIBRARY                 answers as root, then again as uid 65534
 *   lab_host LIBRARY --serve         answers as the caller, once for every line read from
 *                                    standard input (the line is the answer's label), all
 *                                    from one loaded library, as a long-running host sees them
 *
 * Each set of answers is one line "@lab answers {...}" on standard output. In the first form
 * each run is a fresh process (fork before the library is loaded), so the uid-65534 run
 * inherits nothing the root run loaded or cached. */
#include <dlfcn.h>
#include <grp.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "vornel/vornel.h"

typedef int32_t (*TextFunction)(char*, int32_t);
typedef int32_t (*MacFunction)(char*, int32_t, uint32_t);
typedef HardwareTextLengths (*HardwareFunction)(char*, char*, char*);

enum { kRoom = VORNEL_HARDWARE_TEXT_MAX + 1 };

static const char* const kTextExports[] = {
    "DLL_VN_GetVornel",      "DLL_VN_C_GetVornel",  "DLL_VN_GetHDDInfo",      "DLL_VN_C_GetHDDInfo",
    "DLL_VN_GetCPUSerial",   "DLL_VN_C_GetCPUSerial", "DLL_VN_GetLocalIP",    "DLL_VN_C_GetLocalIP",
    "DLL_VN_GetBIOSSerial",  "DLL_VN_GetMACAddressNetBios", "DLL_VN_GetBiosDate", "DLL_VN_GetCpuBrand",
    "DLL_VN_GetComputerName", "DLL_VN_GetGUID",     "DLL_VN_GetMachineCode",
};

/* Every bit with a rule, none, the library's own word and all bits. */
static const uint32_t kFlagWords[] = {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0xF7, 0xFF};

static void PrintHex(FILE* out, const char* bytes, int32_t length) {
  fputc('"', out);
  for (int32_t i = 0; i < length; ++i) fprintf(out, "%02x", (unsigned char)bytes[i]);
  fputc('"', out);
}

static void PrintEntry(FILE* out, int* first, const char* name, const char* bytes, int32_t length) {
  fprintf(out, "%s\"%s\":", *first ? "" : ",", name);
  *first = 0;
  PrintHex(out, bytes, length);
}

/* A length outside the buffer is shown as what the buffer holds; the runner checks lengths
 * against the bytes through the text exports' own answers. */
static int32_t Held(int32_t length) { return length < 0 ? 0 : (length > kRoom - 1 ? kRoom - 1 : length); }

static int PrintAnswers(void* library, const char* label, FILE* out) {
  static char buffer[kRoom], hdd[kRoom], macs[kRoom];
  int first = 1;
  fprintf(out, "@lab answers {\"label\":\"%s\",\"uid\":%d,\"answers\":{", label, (int)getuid());
  for (size_t i = 0; i < sizeof kTextExports / sizeof kTextExports[0]; ++i) {
    TextFunction call = (TextFunction)dlsym(library, kTextExports[i]);
    if (call == NULL) {
      fprintf(stderr, "%s is not exported\n", kTextExports[i]);
      return 1;
    }
    memset(buffer, 0, sizeof buffer);
    PrintEntry(out, &first, kTextExports[i], buffer, Held(call(buffer, (int32_t)sizeof buffer)));
  }
  static const char* const kMacNames[] = {"DLL_VN_GetMACInfo", "DLL_VN_C_GetMACInfo"};
  for (size_t n = 0; n < 2; ++n) {
    MacFunction mac = (MacFunction)dlsym(library, kMacNames[n]);
    if (mac == NULL) return 1;
    for (size_t i = 0; i < sizeof kFlagWords / sizeof kFlagWords[0]; ++i) {
      char name[64];
      snprintf(name, sizeof name, "%s:0x%02X", kMacNames[n], kFlagWords[i]);
      memset(buffer, 0, sizeof buffer);
      PrintEntry(out, &first, name, buffer, Held(mac(buffer, (int32_t)sizeof buffer, kFlagWords[i])));
    }
  }
  HardwareFunction hardware = (HardwareFunction)dlsym(library, "DLL_VN_GetHardware");
  if (hardware == NULL) return 1;
  const HardwareTextLengths lengths = hardware(buffer, hdd, macs);
  PrintEntry(out, &first, "DLL_VN_GetHardware.summary", buffer, Held(lengths.summaryLength));
  PrintEntry(out, &first, "DLL_VN_GetHardware.hdd", hdd, Held(lengths.hddLength));
  PrintEntry(out, &first, "DLL_VN_GetHardware.mac", macs, Held(lengths.macLength));
  fprintf(out, "}}\n");
  fflush(out);
  return 0;
}

static void* Load(const char* path) {
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
  return library;
}

/* One run in a child of its own: as root, or after giving up every group and root itself. */
static int RunAs(const char* path, int dropToNobody) {
  fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    if (dropToNobody) {
      const gid_t none[1] = {65534};
      if (setgroups(1, none) != 0 || setgid(65534) != 0 || setuid(65534) != 0 || setuid(0) == 0) {
        fprintf(stderr, "cannot drop to uid 65534\n");
        _exit(1);
      }
    }
    void* library = Load(path);
    _exit(library != NULL && PrintAnswers(library, dropToNobody ? "nobody" : "root", stdout) == 0 ? 0 : 1);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

/* Between labels the host goes on calling every export, its answers thrown away, so that
 * devices come and go while calls are running. */
static int Serve(const char* path) {
  void* library = Load(path);
  FILE* discard = fopen("/dev/null", "w");
  if (library == NULL || discard == NULL) return 1;
  char line[128];
  unsigned long rounds = 0;
  for (;;) {
    struct pollfd input = {0, POLLIN, 0};
    const int ready = poll(&input, 1, 0);
    if (ready > 0) {
      if (fgets(line, sizeof line, stdin) == NULL) break;
      line[strcspn(line, "\r\n\"\\")] = '\0';
      if (PrintAnswers(library, line, stdout) != 0) return 1;
    } else if (PrintAnswers(library, "", discard) != 0) {
      return 1;
    } else {
      ++rounds;
    }
  }
  printf("@lab served rounds=%lu\n", rounds);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[2], "--serve") == 0) return Serve(argv[1]);
  if (argc != 2 || argv[1][0] != '/') {
    fprintf(stderr, "usage: lab_host /FULL/PATH/libvornel.so [--serve]\n");
    return 2;
  }
  if (getuid() != 0) {
    fprintf(stderr, "lab_host: the two runs need root to start from\n");
    return 2;
  }
  const int asRoot = RunAs(argv[1], 0);
  const int asNobody = RunAs(argv[1], 1);
  return asRoot != 0 || asNobody != 0;
}
