/* A C host of the Vornel library: for each fact, asks its length with a null buffer, reads it
 * into a buffer one byte longer (again, larger, while it does not fit) and prints one
 * "Name: value" line. Bytes outside printable
 * ASCII are shown as \xHH, the machine code (raw digest bytes) in hexadecimal.
 *
 * Linux: links libvornel.so (CMake: Vornel::vornel; pkg-config: vornel).
 * Windows: links VornelDll.dll's import library (x86/ or x64/libVornelDll.dll.a). */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vornel/vornel.h>

typedef int32_t(VORNEL_CALL* TextExport)(char*, int32_t);

/* DLL_VN_GetMACInfo with the flags the library itself uses, in the shape of the others. */
static int32_t VORNEL_CALL MacList(char* buffer, int32_t size) {
  return DLL_VN_GetMACInfo(buffer, size, ADAPTER_ALL_BUT_ROOT);
}

/* The whole text of one fact; *length its byte count. The caller frees it. The answer can grow
 * between two calls (an adapter comes up), so the buffer is sized from the first call and the
 * call is made again, with a larger buffer, until the answer fits with its terminator. */
static char* ReadText(TextExport call, int32_t* length) {
  int32_t size = call(NULL, 0) + 1;
  for (;;) {
    char* text;
    if (size <= 0) size = 1;
    text = calloc((size_t)size, 1);
    if (text == NULL) return NULL;
    *length = call(text, size);
    if (*length < 0) *length = 0;
    if (*length < size) return text;
    free(text);
    if (*length == INT32_MAX) return NULL;
    size = *length + 1;
  }
}

static void PrintLine(const char* name, const char* text, int32_t length, int hex) {
  int32_t i;
  printf("%s: ", name);
  for (i = 0; i < length; ++i) {
    const unsigned char c = (unsigned char)text[i];
    if (hex) {
      printf("%02X", c);
    } else if (c == '\\') {
      printf("\\\\");
    } else if (c >= 0x20 && c < 0x7F) {
      putchar(c);
    } else {
      printf("\\x%02X", c);
    }
  }
  putchar('\n');
}

int main(void) {
  static const struct {
    const char* name;
    TextExport call;
    int hex;
  } facts[] = {
      {"Vornel", DLL_VN_GetVornel, 0},         {"HDDInfo", DLL_VN_GetHDDInfo, 0},
      {"MACInfo", MacList, 0},                 {"CPUSerial", DLL_VN_GetCPUSerial, 0},
      {"LocalIP", DLL_VN_GetLocalIP, 0},       {"BIOSSerial", DLL_VN_GetBIOSSerial, 0},
      {"MACAddressNetBios", DLL_VN_GetMACAddressNetBios, 0},
      {"BiosDate", DLL_VN_GetBiosDate, 0},     {"CpuBrand", DLL_VN_GetCpuBrand, 0},
      {"ComputerName", DLL_VN_GetComputerName, 0},
      {"GUID", DLL_VN_GetGUID, 0},             {"MachineCode", DLL_VN_GetMachineCode, 1},
  };
  HardwareTextLengths lengths;
  size_t i;
  for (i = 0; i < sizeof facts / sizeof facts[0]; ++i) {
    int32_t length = 0;
    char* text = ReadText(facts[i].call, &length);
    if (text == NULL) return 1;
    PrintLine(facts[i].name, text, length, facts[i].hex);
    free(text);
  }
  /* The three-part record: sizes first (null buffers write nothing), then the texts, which
   * come without terminators. */
  lengths = DLL_VN_GetHardware(NULL, NULL, NULL);
  printf("Hardware: %d %d %d\n", (int)lengths.summaryLength, (int)lengths.hddLength, (int)lengths.macLength);
  return 0;
}
