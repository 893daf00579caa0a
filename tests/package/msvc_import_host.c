/* A host linked the way MSVC links one: compiled for the MSVC target, linked by an MSVC-style
 * linker against VornelDll.lib alone (no C runtime, the 32-bit build with /SAFESEH, as MSVC's
 * 32-bit projects have it). Its exit status tells what came back: the GUID's length (38),
 * plus 100 when the hardware record's summary length is positive (a stdcall call returning a
 * record by value, through the import library's names). */
#include <vornel/vornel.h>

int __stdcall HostEntry(void) {
  char guid[64];
  const HardwareTextLengths lengths = DLL_VN_GetHardware(0, 0, 0);
  return DLL_VN_GetGUID(guid, (int32_t)sizeof guid) + (lengths.summaryLength > 0 ? 100 : 0);
}
