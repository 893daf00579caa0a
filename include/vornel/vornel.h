/* Vornel: the machine-identity library. Declarations for hosts, in C and C++.
 *
 * Every function gathers one fact when it is called, copies it as 8-bit text into the
 * caller's buffer and returns the text's full length. A null buffer or a size of 0 (or a
 * negative size) writes nothing and still returns the length. A size larger than the length
 * clears the buffer and ends the text with a zero byte; a smaller or equal size gets the first
 * `size` bytes and no terminator, and the return value (at least `size`) says it did not fit.
 * A fact can grow between two calls (an adapter comes up, a disk is added), so size the buffer
 * from one call and check the next: call again with a larger buffer while the returned length
 * is not smaller than the size passed. Never take a buffer for terminated after a call that
 * returned `size` or more.
 *
 * On 32-bit Windows the functions are stdcall (VornelDll.dll); on 64-bit Windows
 * (VornelDll.dll for x64) and on Linux (libvornel.so) they use the platform's one C
 * convention.
 *
 * What a host must know:
 *
 * - Placeholder. A fact that cannot be read answers the 17 bytes "LimitsOfAuthority". The
 *   exports that answer it: DLL_VN_GetHDDInfo, DLL_VN_GetMACInfo, DLL_VN_GetCPUSerial,
 *   DLL_VN_GetLocalIP, DLL_VN_GetBIOSSerial, DLL_VN_GetMACAddressNetBios, DLL_VN_GetBiosDate,
 *   DLL_VN_GetCpuBrand, DLL_VN_GetComputerName (and their aliases), and DLL_VN_GetHardware for
 *   its disk and MAC texts. DLL_VN_GetVornel puts it in place of each empty piece of the
 *   summary; DLL_VN_GetGUID and DLL_VN_GetMachineCode never answer it. Some facts have a fixed
 *   default instead: "00000000" for the disk serial, thirty "0" digits for the BIOS serial,
 *   "Unable to Get Computer Name" for a system without a name. No export reports an error.
 * - Machine code. DLL_VN_GetMachineCode answers raw bytes, not text: the MD5 digest of the
 *   machine's first identifying fact, cut before the digest's first zero byte, so 0 to 16
 *   bytes, none of them zero. About one machine in 256 has an empty code (the digest's first
 *   byte is zero), and about one in 16 a code shorter than 16 bytes. Store the code with its
 *   length (in hex, say) and compare length and bytes, never as C strings. An empty code is the
 *   same on every machine that has one: do not bind a licence to it; bind to another fact (the
 *   hardware summary of DLL_VN_GetVornel) on such a machine.
 * - Aliases. The five DLL_VN_C_* names are second names of the same five entry points
 *   (DLL_VN_C_GetVornel is DLL_VN_GetVornel, and so on): they behave alike in every way.
 * - Threads. Every export is safe to call from any thread, from several at once. The library
 *   creates no thread; what it keeps between calls (the WMI snapshot, loaded once per process
 *   by the first call that needs it) is loaded under a lock and then only read.
 * - GUID. DLL_VN_GetGUID makes a new GUID on every call (38 characters, "{8-4-4-4-12}"); it
 *   is not an identity of the machine. Its size-query call makes one too, so the GUID of the
 *   call that fills the buffer is another.
 * - COM (Windows). A call that loads the WMI snapshot, and every DLL_VN_GetGUID call, enters
 *   COM on the calling thread for the length of the call (CoInitializeEx, apartment-threaded)
 *   and leaves it again (CoUninitialize), so the thread's COM state is as it was; a thread
 *   already in the multithreaded apartment stays in it. Loading the snapshot also calls
 *   CoInitializeSecurity (default authentication, impersonation), which COM accepts once per
 *   process: a host that sets its own COM security must do so before its first call into the
 *   library (the library's call then fails and is ignored); set after it, the host's own call
 *   fails with RPC_E_TOO_LATE. The call is made again only when a load failed and is retried.
 * - Version. VORNEL_VERSION_MAJOR, _MINOR and _PATCH are the library's version, the one number
 *   its build and packages carry; VORNEL_VERSION is MAJOR * 10000 + MINOR * 100 + PATCH, for
 *   comparisons, and VORNEL_VERSION_STRING the same as "MAJOR.MINOR.PATCH". */
#ifndef VORNEL_VORNEL_H
#define VORNEL_VORNEL_H

#include <stdint.h>

#define VORNEL_VERSION_MAJOR 1
#define VORNEL_VERSION_MINOR 0
#define VORNEL_VERSION_PATCH 0
#define VORNEL_VERSION (VORNEL_VERSION_MAJOR * 10000 + VORNEL_VERSION_MINOR * 100 + VORNEL_VERSION_PATCH)
#define VORNEL_VERSION_TEXT_(major, minor, patch) #major "." #minor "." #patch
#define VORNEL_VERSION_TEXT(major, minor, patch) VORNEL_VERSION_TEXT_(major, minor, patch)
#define VORNEL_VERSION_STRING VORNEL_VERSION_TEXT(VORNEL_VERSION_MAJOR, VORNEL_VERSION_MINOR, VORNEL_VERSION_PATCH)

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
