/* Vornel: the machine-identity library. Declarations for hosts, in C and C++.
 *
 * Every function gathers one fact when it is called, copies it as 8-bit text into the
 * caller's buffer and returns the text's full length. A null buffer or a size of 0 (or a
 * negative size) writes nothing and still returns the length: call once that way, then with
 * a buffer of at least length + 1 bytes to get a terminated text.
 *
 * On 32-bit Windows the functions are stdcall (VornelDll.dll); on 64-bit Windows
 * (VornelDll.dll for x64) and on Linux (libvornel.so) they use the platform's one C
 * convention. */
#ifndef VORNEL_VORNEL_H
#define VORNEL_VORNEL_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define VORNEL_CALL __stdcall
#else
#define VORNEL_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The three lengths DLL_VN_GetHardware returns by value (12 bytes). */
typedef struct HardwareTextLengths {
  int32_t summaryLength;
  int32_t hddLength;
  int32_t macLength;
} HardwareTextLengths;

/* Adapter kinds for DLL_VN_GetMACInfo; an adapter is listed when one set bit's rule fits it. */
#define ADAPTER_PCI 0x01u
#define ADAPTER_USB 0x02u
#define ADAPTER_PCMCIA 0x04u
#define ADAPTER_ROOT 0x08u
#define ADAPTER_MEDIA_1 0x10u
#define ADAPTER_MEDIA_2 0x20u
#define ADAPTER_ALL_BUT_ROOT 0xF7u /* what the library itself asks with */

int32_t VORNEL_CALL DLL_VN_GetVornel(char* buffer, int32_t size);
int32_t VORNEL_CALL DLL_VN_C_GetVornel(char* buffer, int32_t size);
int32_t VORNEL_CALL DLL_VN_GetHDDInfo(char* buffer, int32_t size);
int32_t VORNEL_CALL DLL_VN_C_GetHDDInfo(char* buffer, int32_t size);
int32_t VORNEL_CALL DLL_VN_GetMACInfo(char* buffer, int32_t size, uint32_t flags);
int32_t VORNEL_CALL DLL_VN_C_GetMACInfo(char* buffer, int32_t size, uint32_t flags);
int32_t VORNEL_CALL DLL_VN_GetCPUSerial(char* buffer, int32_t size);
int32_t VORNEL_CALL DLL_VN_C_GetCPUSerial(char* buffer, int32_t size);
int32_t VORNEL_CALL DLL_VN_GetLocalIP(char* buffer, int32_t size);
int32_t VORNEL_CALL DLL_VN_C_GetLocalIP(char* buffer, int32_t size);
int32_t VORNEL_CALL DLL_VN_GetBIOSSerial(char* buffer, int32_t size);
int32_t VORNEL_CALL DLL_VN_GetMACAddressNetBios(char* buffer, int32_t size);
int32_t VORNEL_CALL DLL_VN_GetBiosDate(char* buffer, int32_t size);
int32_t VORNEL_CALL DLL_VN_GetCpuBrand(char* buffer, int32_t size);
int32_t VORNEL_CALL DLL_VN_GetComputerName(char* buffer, int32_t size);
int32_t VORNEL_CALL DLL_VN_GetGUID(char* buffer, int32_t size);
int32_t VORNEL_CALL DLL_VN_GetMachineCode(char* buffer, int32_t size);
/* The most bytes DLL_VN_GetHardware writes to any one of its three buffers. */
#define VORNEL_HARDWARE_TEXT_MAX 8192

/* Writes each text without a terminator, at most VORNEL_HARDWARE_TEXT_MAX bytes to each
 * buffer: pass three buffers of that size. A longer MAC list is cut after its last whole
 * entry that fits, any other text at the maximum; the lengths returned are the bytes written.
 * With any pointer null nothing is written and the lengths are still returned. */
HardwareTextLengths VORNEL_CALL DLL_VN_GetHardware(char* summary, char* hdd, char* mac);

#ifdef __cplusplus
}
#endif

#endif /* VORNEL_VORNEL_H */
