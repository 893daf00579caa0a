/* A host program for libvornel.so that prints the disk serial and the BIOS serial as
 * NAME=VALUE lines, for run_disk_serial.sh to compare with what it reads itself.
 *
 *   disk_host LIBRARY */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>

typedef int32_t (*TextFunction)(char*, int32_t);

static int Print(void* library, const char* name) {
  TextFunction call = (TextFunction)dlsym(library, name);
  char buffer[512];
  int32_t length;
  if (call == NULL) {
    fprintf(stderr, "%s is not exported\n", name);
    return 1;
  }
  length = call(buffer, (int32_t)sizeof buffer);
  if (length < 0) length = 0;
  if (length > (int32_t)sizeof buffer - 1) length = (int32_t)sizeof buffer - 1;
  printf("%s=%.*s\n", name, (int)length, buffer);
  return 0;
}

int main(int argc, char** argv) {
  void* library;
  if (argc != 2) {
    fprintf(stderr, "usage: disk_host LIBRARY\n");
    return 2;
  }
  library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
    return 1;
  }
  if (Print(library, "DLL_VN_GetHDDInfo") || Print(library, "DLL_VN_GetBIOSSerial")) return 1;
  dlclose(library);
  return 0;
}
