/* The first call in a freshly executed process, for the benchmarks: loads libvornel.so by
 * path, times its first DLL_VN_GetCPUSerial (which loads the WMI snapshot) and prints the
 * nanoseconds; or, with "direct", times reading the files such a load reads (every
 * interface's attributes and udev record, the interfaces' addresses, the firmware, processor,
 * host-name and disk files) directly.
 *   first_call LIBRARY | first_call direct */
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <string.h>
#include <unistd.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

/* Times one action per process and prints a single elapsed figure, since a second call in the same
   process would no longer be a first one. With a library path, main finishes dlopen and dlsym
   before starting the clock, so only the call through this pointer type is measured. With
   "direct", ReadDirectly walks sysfs and passes paths to Slurp, which reads each file into one
   shared buffer and discards the contents. */
typedef int32_t (*TextFunction)(char*, int32_t);

static long long Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static char g_buffer[256 * 1024];

static void Slurp(const char* path) {
  /* A file that is missing or unreadable is skipped, though its failed open still counts towards
     the time. */
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  /* Reads until end of file or an error, so a non-empty file costs at least two reads: one for
     data and one returning 0. */
  while (read(fd, g_buffer, sizeof g_buffer) > 0) {
  }
  close(fd);
}

static void ReadDirectly(void) {
  char path[512];
  char link[512];
  /* The single pass exists for break: if the directory can't be opened, the address and file reads
     below still run. */
  for (int pass = 0; pass < 1; ++pass) {
    DIR* dir = opendir("/sys/class/net");
    if (dir == NULL) break;
    struct dirent* entry;
    while ((entry = readdir(dir)) != NULL) {
      if (entry->d_name[0] == '.') continue;
      static const char* const kAttributes[] = {"type", "ifindex", "address", "operstate", "carrier"};
      for (unsigned i = 0; i < sizeof kAttributes / sizeof kAttributes[0]; ++i) {
        snprintf(path, sizeof path, "/sys/class/net/%s/%s", entry->d_name, kAttributes[i]);
        Slurp(path);
      }
      snprintf(path, sizeof path, "/sys/class/net/%s/device", entry->d_name);
      /* Only the length is tested, because readlink does not terminate link. The realpath result
         is dropped; just its cost matters. */
      if (readlink(path, link, sizeof link) > 0) {
        char resolved[4096];
        if (realpath(path, resolved) != NULL) (void)resolved;
      }
      snprintf(path, sizeof path, "/sys/class/net/%s/ifindex", entry->d_name);
      const int fd = open(path, O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        /* Zero-filled and read one byte short, so the text stays terminated: "2\n" becomes "2" and
           gives /run/udev/data/n2. */
        char index[32] = {0};
        if (read(fd, index, sizeof index - 1) > 0) {
          index[strcspn(index, "\n")] = 0;
          snprintf(path, sizeof path, "/run/udev/data/n%s", index);
          Slurp(path);
        }
        close(fd);
      }
    }
    closedir(dir);
  }
  struct ifaddrs* addresses = NULL;
  if (getifaddrs(&addresses) == 0) freeifaddrs(addresses);
  static const char* const kFiles[] = {"/sys/class/dmi/id/product_serial", "/sys/class/dmi/id/bios_date",
                                       "/proc/cpuinfo", "/sys/devices/system/cpu/online",
                                       "/sys/devices/system/cpu/cpu0/topology/package_cpus_list",
                                       "/proc/sys/kernel/hostname", "/sys/class/dmi/id/sys_vendor",
                                       "/sys/class/dmi/id/product_name"};
  for (unsigned i = 0; i < sizeof kFiles / sizeof kFiles[0]; ++i) Slurp(kFiles[i]);
  DIR* blocks = opendir("/sys/block");
  if (blocks != NULL) {
    struct dirent* entry;
    while ((entry = readdir(blocks)) != NULL) {
      if (entry->d_name[0] == '.' || strncmp(entry->d_name, "loop", 4) == 0) continue;
      /* Both possible serial paths are tried for each disk, whichever exists. */
      snprintf(path, sizeof path, "/sys/block/%s/device/serial", entry->d_name);
      Slurp(path);
      snprintf(path, sizeof path, "/sys/block/%s/serial", entry->d_name);
      Slurp(path);
    }
    closedir(blocks);
  }
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (strcmp(argv[1], "direct") == 0) {
    const long long start = Now();
    ReadDirectly();
    /* Now() is evaluated before printf runs, so printing is not timed. */
    printf("%lld\n", Now() - start);
    return 0;
  }
  /* RTLD_NOW binds the library's functions here, keeping lazy symbol lookup out of the timed call. */
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) return 1;
  TextFunction call = (TextFunction)dlsym(library, "DLL_VN_GetCPUSerial");
  if (call == NULL) return 1;
  char buffer[256];
  const long long start = Now();
  call(buffer, sizeof buffer);
  printf("%lld\n", Now() - start);
  return 0;
}
