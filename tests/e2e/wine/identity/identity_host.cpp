// identity_wine_host: loads VornelDll.dll by path and checks the hardware summary, the hardware
// triple and the machine code against what it reads from Wine itself: Wine's own WMI (with
// queries of its own), the first drive's storage descriptor, the IP Helper adapter list and
// the system volume; digests by the Windows CryptoAPI, not by the library.
//
//   identity_wine_host LIBRARY with-wmi|without-wmi VOLUME-SERIAL VOLUME-LABEL
//   identity_wine_host LIBRARY print-machine-code
#define WIN32_LEAN_AND_MEAN
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <oleauto.h>
#include <wbemidl.h>
#include <wincrypt.h>
#include <winioctl.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "../hosts/common/check.h"
#include "vornel/vornel.h"

namespace {

using wine_check::Expect;
using wine_check::ExpectEqual;

using TextExport = int32_t(VORNEL_CALL*)(char*, int32_t);
using MacExport = int32_t(VORNEL_CALL*)(char*, int32_t, uint32_t);
using HardwareExport = HardwareTextLengths(VORNEL_CALL*)(char*, char*, char*);

// Compared with the HDD piece as plain text, since this value appears in the summary without being
// digested.
constexpr char kPlaceholder[] = "LimitsOfAuthority";

// Set by main before the first Find; the function pointers taken from it are valid until main
// frees the library.
HMODULE g_library = nullptr;

// A missing export is recorded as a failed check here, so callers only have to stop on null.
void* Find(const char* name) {
  void* entry = reinterpret_cast<void*>(GetProcAddress(g_library, name));
  Expect(entry != nullptr, std::string(name) + " is exported");
  return entry;
}

// Asks for the length with a null buffer, then calls again with one byte more than that. The
// result is cut by the reported length and not at a terminator, so a zero byte inside the text
// would survive and can be checked for.
std::string Text(const char* name) {
  const auto call = reinterpret_cast<TextExport>(Find(name));
  if (call == nullptr) return std::string();
  const int32_t length = call(nullptr, 0);
  // A negative length is treated as 0, which still leaves a one-byte buffer for the second call.
  std::vector<char> buffer(static_cast<std::size_t>(length > 0 ? length : 0) + 1);
  const int32_t again = call(buffer.data(), static_cast<int32_t>(buffer.size()));
  ExpectEqual(again, length, std::string(name) + " gives the same length twice");
  // A second length that is negative or larger than the first yields an empty text, so the copy
  // stays inside the buffer.
  return std::string(buffer.data(), static_cast<std::size_t>(again > 0 && again <= length ? again : 0));
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  // The bytes must be unsigned: as a signed char 0xA3 would shift to a negative index, while here
  // it gives 'A' and '3'.
  for (const unsigned char c : bytes) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 15]);
  }
  return hex;
}

// MD5 by the system's cryptographic provider.
std::string Md5(const std::string& text) {
  // Both handles are released on the way out of their own block, so a failure at one step still
  // frees what the earlier steps obtained. The digest then stays empty and the check at the end
  // fails.
  HCRYPTPROV provider = 0;
  HCRYPTHASH hash = 0;
  std::string digest;
  // CRYPT_VERIFYCONTEXT asks for a provider without a stored key container, which plain hashing
  // does not need.
  if (CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
    if (CryptCreateHash(provider, CALG_MD5, 0, 0, &hash)) {
      BYTE bytes[16];
      DWORD size = sizeof bytes;
      if (CryptHashData(hash, reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()), 0) &&
          CryptGetHashParam(hash, HP_HASHVAL, bytes, &size, 0) && size == 16) {
        digest.assign(reinterpret_cast<const char*>(bytes), 16);
      }
      CryptDestroyHash(hash);
    }
    CryptReleaseContext(provider, 0);
  }
  Expect(digest.size() == 16, "the CryptoAPI computes an MD5 digest");
  return digest;
}

std::string Md5Hex(const std::string& text) { return Hex(Md5(text)); }

// The expected machine code is the raw digest, not its hex form, cut before its first zero byte. A
// digest with a zero at index 5 gives 5 bytes; with no zero, find returns npos and the minimum
// keeps all 16.
std::string CodeOf(const std::string& ingredient) {
  const std::string digest = Md5(ingredient);
  return digest.substr(0, std::min(digest.find('\0'), digest.size()));
}

// Accepts the space and the codes 9 to 13, independent of the locale and without trouble for
// negative char values.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string Trim(const std::string& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && IsSpace(text[first])) ++first;
  while (last > first && IsSpace(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// The pair exchange of a text whose second character, once trimmed, is a space.
void ExchangePairs(std::string& text) {
  // The test looks at the trimmed text, but when it fails the argument is left as it was, outer
  // spaces included. "1 32" has a space in second place and becomes " 123"; with an odd number of
  // characters the last one stays where it is.
  const std::string trimmed = Trim(text);
  if (trimmed.size() < 2 || trimmed[1] != ' ') return;
  std::string exchanged = trimmed;
  for (std::size_t i = 0; i + 1 < trimmed.size(); i += 2) std::swap(exchanged[i], exchanged[i + 1]);
  text = exchanged;
}

// Trimmed, "=" as A3 BD, pairs exchanged from the start and from the end (ASCII serials).
std::string CleanedDiskSerial(const std::string& serial) {
  // Replacing "=" comes before the exchange, so the two bytes it turns into take part in the
  // pairing as separate characters.
  std::string cleaned;
  for (const char c : Trim(serial)) cleaned += c == '=' ? std::string("\xA3\xBD") : std::string(1, c);
  ExchangePairs(cleaned);
  // Reversing applies the same rule from the other end. "AB 1" passes the first exchange
  // unchanged, reversed it is "1 BA" and becomes " 1AB", and turned back it is "BA1 ". The space
  // this leaves at the edge is kept, because it is part of the text that gets digested.
  std::string reversed(cleaned.rbegin(), cleaned.rend());
  ExchangePairs(reversed);
  return std::string(reversed.rbegin(), reversed.rend());
}

// ---- Wine's own WMI ----

std::string Narrow(BSTR text) {
  if (text == nullptr || SysStringLen(text) == 0) return std::string();
  // The BSTR's own length is passed to both conversions, so no terminator is counted and the
  // output size is exactly the text.
  const int length = static_cast<int>(SysStringLen(text));
  const int size = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, length, &out[0], size, nullptr, nullptr);
  return out;
}

// An empty text means that nothing usable was found, and the checks then skip the comparison that
// would need it.
struct WmiFacts {
  // Set once the connection to the namespace succeeds, whatever the queries return afterwards.
  bool reached = false;
  std::string biosSerial;
  std::string diskSerial;    // of PHYSICALDRIVE0, else of the first drive
  std::string connectedMac;  // the first physical, connected adapter not named virtual
};

// Every row of a query, each as its properties' texts (empty for a value that is not text),
// and the integers and truth values as decimal text.
std::vector<std::vector<std::string>> Rows(IWbemServices* services, const wchar_t* query,
                                           const std::vector<const wchar_t*>& names) {
  // A query that fails yields no rows, the same as one that matches nothing.
  std::vector<std::vector<std::string>> rows;
  BSTR language = SysAllocString(L"WQL");
  BSTR text = SysAllocString(query);
  IEnumWbemClassObject* objects = nullptr;
  // With WBEM_FLAG_RETURN_IMMEDIATELY the call returns before the query has run, so an error in
  // the query can first show up in Next and simply ends the loop.
  const HRESULT hr = services->ExecQuery(language, text, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                         nullptr, &objects);
  SysFreeString(language);
  SysFreeString(text);
  if (FAILED(hr) || objects == nullptr) return rows;
  IWbemClassObject* object = nullptr;
  ULONG got = 0;
  while (objects->Next(WBEM_INFINITE, 1, &object, &got) == S_OK && got == 1) {
    std::vector<std::string> row;
    for (const wchar_t* name : names) {
      VARIANT value;
      VariantInit(&value);
      // A property that cannot be read still adds an empty text, so the columns keep the order of
      // `names` and callers can index them by position.
      std::string shown;
      if (SUCCEEDED(object->Get(name, 0, &value, nullptr, nullptr))) {
        if (V_VT(&value) == VT_BSTR) shown = Narrow(V_BSTR(&value));
        if (V_VT(&value) == VT_I4) shown = std::to_string(V_I4(&value));
        if (V_VT(&value) == VT_BOOL) shown = V_BOOL(&value) ? "1" : "0";
      }
      // Frees the BSTR the variant holds, which is why its text is copied into `shown` first.
      VariantClear(&value);
      row.push_back(shown);
    }
    rows.push_back(row);
    object->Release();
  }
  objects->Release();
  return rows;
}

WmiFacts ReadWmi() {
  WmiFacts facts;
  // The result is kept because CoUninitialize must be called only to balance a successful
  // CoInitializeEx; S_FALSE, for COM already initialized on the thread, counts as success too.
  const HRESULT entered = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  IWbemLocator* locator = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                 reinterpret_cast<void**>(&locator)))) {
    BSTR path = SysAllocString(L"root\\cimv2");
    IWbemServices* services = nullptr;
    if (SUCCEEDED(locator->ConnectServer(path, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services)) &&
        services != nullptr) {
      facts.reached = true;
      for (const auto& row : Rows(services, L"SELECT SerialNumber FROM Win32_BIOS", {L"SerialNumber"})) {
        if (facts.biosSerial.empty()) facts.biosSerial = row[0];
      }
      for (const auto& row : Rows(services, L"SELECT SerialNumber, DeviceID FROM Win32_DiskDrive",
                                  {L"SerialNumber", L"DeviceID"})) {
        // Rows fill the serial until it is no longer empty, and the row of PHYSICALDRIVE0 replaces
        // whatever is there, so drive 0 wins even when it is listed later.
        if (facts.diskSerial.empty() || row[1].find("PHYSICALDRIVE0") != std::string::npos) facts.diskSerial = row[0];
      }
      for (const auto& row :
           Rows(services, L"SELECT MACAddress, NetConnectionStatus, Name, PhysicalAdapter FROM Win32_NetworkAdapter",
                {L"MACAddress", L"NetConnectionStatus", L"Name", L"PhysicalAdapter"})) {
        const bool virtualName = row[2].find("Virtual") != std::string::npos || row[2].find("virtual") != std::string::npos;
        // Rows turns integers and truth values into text, hence the comparisons with "2" for a
        // connected adapter and "1" for a physical one. The first match is kept.
        if (facts.connectedMac.empty() && !row[0].empty() && row[1] == "2" && row[3] == "1" && !virtualName) {
          facts.connectedMac = row[0];
        }
      }
      // The COM objects are released from the inside out, and before CoUninitialize below.
      services->Release();
    }
    SysFreeString(path);
    locator->Release();
  }
  if (SUCCEEDED(entered)) CoUninitialize();
  return facts;
}

// ---- the devices, read directly ----

// The serial of the first drive's storage descriptor; nullopt when the drive gives none.
std::optional<std::string> DescriptorSerial() {
  // An access mask of 0 is enough to query a device's properties and does not ask for the right to
  // read the disk.
  const HANDLE drive = CreateFileA("\\\\.\\PhysicalDrive0", 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
  if (drive == INVALID_HANDLE_VALUE) return std::nullopt;
  STORAGE_PROPERTY_QUERY query = {};
  query.PropertyId = StorageDeviceProperty;
  query.QueryType = PropertyStandardQuery;
  std::vector<char> buffer(10000, '\0');
  DWORD returned = 0;
  const BOOL ok = DeviceIoControl(drive, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, buffer.data(),
                                  static_cast<DWORD>(buffer.size()), &returned, nullptr);
  CloseHandle(drive);
  // The fixed part of the descriptor must have arrived before its offset field can be read.
  if (!ok || returned < sizeof(STORAGE_DEVICE_DESCRIPTOR)) return std::nullopt;
  const auto* descriptor = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(buffer.data());
  const DWORD offset = descriptor->SerialNumberOffset;
  // Offset 0 is how the descriptor says that there is no serial, and an offset past the returned
  // bytes would point at data the drive did not supply.
  if (offset == 0 || offset >= returned) return std::nullopt;
  // The search for the terminator is bounded by what came back: with 100 bytes returned and offset
  // 80, at most 20 are read. The text is returned untrimmed, though a blank one counts as no
  // serial.
  const std::string serial(buffer.data() + offset, strnlen(buffer.data() + offset, returned - offset));
  if (Trim(serial).empty()) return std::nullopt;
  return serial;
}

// The first operational adapter's address as "%02X-..." of its six first bytes; empty when
// none is up with an address.
std::string FirstUpAdapterMac() {
  ULONG size = 0;
  // The call without a buffer is expected to fail with the needed size; another result, such as an
  // empty list, means there is nothing to read.
  if (GetAdaptersAddresses(AF_INET, GAA_FLAG_INCLUDE_PREFIX, nullptr, nullptr, &size) != ERROR_BUFFER_OVERFLOW) {
    return std::string();
  }
  std::vector<char> buffer(size);
  auto* first = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
  if (GetAdaptersAddresses(AF_INET, GAA_FLAG_INCLUDE_PREFIX, nullptr, first, &size) != NO_ERROR) return std::string();
  for (const IP_ADAPTER_ADDRESSES* a = first; a != nullptr; a = a->Next) {
    if (a->OperStatus != IfOperStatusUp) continue;
    char entry[32];
    const BYTE* b = a->PhysicalAddress;
    std::snprintf(entry, sizeof entry, "%02X-%02X-%02X-%02X-%02X-%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
    // An adapter that is up but has an all-zero address, as a loopback may, is passed over and the
    // search goes on.
    if (std::strcmp(entry, "00-00-00-00-00-00") != 0) return entry;
  }
  return std::string();
}

// ---- the checks ----

struct Pieces {
  // Set after the last label has been found. While it is false, some of the fields may already be
  // filled and should not be used.
  bool parsed = false;
  std::string bios, hdd, mac, pi, vol, volname;
};

// Cuts the summary at its labels, not at commas, because a piece such as PI contains commas of its
// own.
Pieces Split(const std::string& summary) {
  Pieces pieces;
  const char* const labels[] = {"BIOS:", ",HDD:", ",MAC:", ",PI:", ",VOL:", ",VOLNAME:"};
  std::string* const fields[] = {&pieces.bios, &pieces.hdd, &pieces.mac, &pieces.pi, &pieces.vol, &pieces.volname};
  if (summary.rfind("BIOS:", 0) != 0) return pieces;
  // The length of "BIOS:", which the test above has already matched, so the loop begins with the
  // second label.
  std::size_t start = 5;
  for (int i = 1; i < 6; ++i) {
    const std::size_t at = summary.find(labels[i], start);
    // A label ends the piece before it, so label i closes field i - 1. In "BIOS:AB,HDD:CD" the
    // search from 5 finds ",HDD:" at 7, the BIOS piece is "AB", and the next piece starts at 7 + 5
    // = 12.
    if (at == std::string::npos) return pieces;
    *fields[i - 1] = summary.substr(start, at - start);
    start = at + std::strlen(labels[i]);
  }
  // The last piece has no label after it and takes the rest, so a volume label may contain commas.
  pieces.volname = summary.substr(start);
  pieces.parsed = true;
  return pieces;
}

bool IsDigest(const std::string& text) {
  // Lowercase digits are refused, matching the uppercase that Hex produces.
  return text.size() == 32 && text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// Compares each piece with a source read outside the library where one is available. Which source
// applies depends on the mode, and where none gives a value the check falls back to the form of
// the piece or to another export's answer.
void CheckSummary(bool withWmi, const WmiFacts& wmi, const std::string& volumeSerial, const std::string& label) {
  const std::string summary = Text("DLL_VN_GetVornel");
  ExpectEqual(Text("DLL_VN_C_GetVornel"), summary, "DLL_VN_C_GetVornel");
  const Pieces pieces = Split(summary);
  // Without all the labels the pieces are incomplete, so the checks below would only repeat the
  // same failure.
  if (!Expect(pieces.parsed, "the summary has the six labels in order: " + summary)) return;
  Expect(IsDigest(pieces.bios), "the BIOS piece is 32 hex digits: " + pieces.bios);

  // BIOS: Wine's WMI serial, or without WMI the firmware probe's default (no physical memory).
  ExpectEqual(pieces.bios, Md5Hex(Text("DLL_VN_GetBIOSSerial")), "the BIOS piece digests DLL_VN_GetBIOSSerial's text");
  // When WMI answers but gives no serial, neither branch runs, and the comparison with
  // DLL_VN_GetBIOSSerial above is what remains.
  if (withWmi && !wmi.biosSerial.empty()) {
    ExpectEqual(pieces.bios, Md5Hex(wmi.biosSerial), "the BIOS piece digests Win32_BIOS.SerialNumber");
  } else if (!withWmi) {
    ExpectEqual(pieces.bios, Md5Hex(std::string(30, '0')), "without WMI the BIOS piece digests thirty zeros");
  }

  // HDD: Wine's WMI disk serial cleaned; without WMI the drive's own answer, or the placeholder.
  const std::optional<std::string> descriptor = DescriptorSerial();
  if (withWmi && !Trim(wmi.diskSerial).empty()) {
    ExpectEqual(pieces.hdd, Md5Hex(CleanedDiskSerial(wmi.diskSerial)),
                "the HDD piece digests Win32_DiskDrive.SerialNumber cleaned (" + wine_check::Shown(wmi.diskSerial) + ")");
  } else if (!withWmi && !descriptor) {
    ExpectEqual(pieces.hdd, kPlaceholder, "no drive gives a serial: the HDD piece is the placeholder in clear");
  } else {
    // Reached with WMI but no disk serial, or without WMI when the drive does give one. The source
    // is then not compared, only the shape of the digest.
    Expect(IsDigest(pieces.hdd), "the HDD piece is a digest: " + pieces.hdd);
  }

  // MAC: the snapshot's connected adapter, or the first operational adapter.
  if (withWmi && !wmi.connectedMac.empty()) {
    // The summary carries the address trimmed, so the WMI text is trimmed before the comparison.
    ExpectEqual(pieces.mac, Trim(wmi.connectedMac), "the MAC piece is Win32_NetworkAdapter's connected adapter");
  } else if (!withWmi && !FirstUpAdapterMac().empty()) {
    ExpectEqual(pieces.mac, FirstUpAdapterMac(), "the MAC piece is the first operational adapter");
  }
  // Holds in both modes, and also covers the case where neither source above gave an address.
  ExpectEqual(pieces.mac, Trim(Text("DLL_VN_GetMACAddressNetBios")), "the MAC piece is DLL_VN_GetMACAddressNetBios");

  Expect(pieces.pi.rfind("C,NTFS,", 0) == 0, "the PI piece describes drive C: " + pieces.pi);
  ExpectEqual(pieces.vol, volumeSerial, "the VOL piece is drive C's serial");
  ExpectEqual(pieces.volname, label, "the VOLNAME piece is drive C's label");
}

void CheckTriple() {
  const auto hardware = reinterpret_cast<HardwareExport>(Find("DLL_VN_GetHardware"));
  const auto macInfo = reinterpret_cast<MacExport>(Find("DLL_VN_GetMACInfo"));
  if (hardware == nullptr || macInfo == nullptr) return;
  // The 'Z' fill shows which bytes the export wrote, and the texts are cut by the returned lengths
  // because no terminator can be relied on.
  std::vector<char> summary(8192, 'Z'), hdd(8192, 'Z'), mac(8192, 'Z');
  const HardwareTextLengths lengths = hardware(summary.data(), hdd.data(), mac.data());
  char macList[8192];
  // The third text is compared with DLL_VN_GetMACInfo called with this flag, so both must list the
  // same adapters.
  const int32_t macLength = macInfo(macList, sizeof macList, ADAPTER_ALL_BUT_ROOT);
  ExpectEqual(std::string(summary.data(), static_cast<std::size_t>(lengths.summaryLength)), Text("DLL_VN_GetVornel"),
              "the first text of DLL_VN_GetHardware");
  ExpectEqual(std::string(hdd.data(), static_cast<std::size_t>(lengths.hddLength)), Text("DLL_VN_GetHDDInfo"),
              "the second text of DLL_VN_GetHardware");
  ExpectEqual(std::string(mac.data(), static_cast<std::size_t>(lengths.macLength)),
              std::string(macList, static_cast<std::size_t>(macLength > 0 ? macLength : 0)),
              "the third text of DLL_VN_GetHardware");
  // The byte just after the summary must still be the fill, which shows that the export writes
  // exactly the length it reports.
  Expect(summary[static_cast<std::size_t>(lengths.summaryLength)] == 'Z', "no terminator after the summary");
  std::vector<char> untouched(8192, 'Z');
  // With the third buffer null the summary length must still be reported in full.
  const HardwareTextLengths sizes = hardware(summary.data(), hdd.data(), nullptr);
  ExpectEqual(sizes.summaryLength, lengths.summaryLength, "the summary length with a null third buffer");
  // The earlier calls have written to this buffer, so it is filled again; otherwise the comparison
  // with `untouched` would see their text.
  std::fill(summary.begin(), summary.end(), 'Z');
  hardware(summary.data(), nullptr, mac.data());
  Expect(summary == untouched, "a null second buffer leaves the first untouched");
}

void CheckMachineCode(bool withWmi, const WmiFacts& wmi) {
  const std::string code = Text("DLL_VN_GetMachineCode");
  // The limit of 16 is the size of an MD5 digest, and no zero byte can occur because the digest is
  // cut before its first one.
  Expect(code.size() <= 16 && code.find('\0') == std::string::npos, "the machine code is at most 16 non-zero bytes");
  // Codes are compared as hex, since raw digest bytes may not be printable in a failure message.
  ExpectEqual(Hex(Text("DLL_VN_GetMachineCode")), Hex(code), "the machine code again in the same process");
  if (withWmi && !wmi.biosSerial.empty()) {
    // The ingredient is the serial as WMI gives it. The summary's BIOS piece digests the same text
    // but shows the full 32 hex digits, where the code is the raw, possibly shortened digest.
    ExpectEqual(Hex(code), Hex(CodeOf(wmi.biosSerial)), "the machine code of Win32_BIOS.SerialNumber");
  } else if (!withWmi && !DescriptorSerial() && !FirstUpAdapterMac().empty()) {
    // The firmware and the drives fail: the operational adapter's entry follows "00000000".
    ExpectEqual(Hex(code), Hex(CodeOf("00000000" + FirstUpAdapterMac())),
                "the machine code of the disk source's default and the first operational adapter");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: identity_wine_host LIBRARY with-wmi|without-wmi SERIAL LABEL | print-machine-code\n");
    return 2;
  }
  // Must come before the first use of Find, which looks names up in this handle.
  g_library = LoadLibraryA(argv[1]);
  if (!Expect(g_library != nullptr, std::string("LoadLibraryA ") + argv[1])) return wine_check::Finish(argv[2]);
  const std::string mode = argv[2];
  // Handled before the argument count is checked, because this mode takes no serial or label.
  if (mode == "print-machine-code") {
    // Printed as hex because the code's raw bytes may include control characters or line breaks.
    std::printf("%s\n", Hex(Text("DLL_VN_GetMachineCode")).c_str());
    return 0;
  }
  // The two checking modes need the volume serial and the label as well, five arguments with the
  // program name.
  if (argc != 5 || (mode != "with-wmi" && mode != "without-wmi")) {
    std::fprintf(stderr, "identity_wine_host: unknown mode %s\n", argv[2]);
    return 2;
  }
  const bool withWmi = mode == "with-wmi";
  const WmiFacts wmi = ReadWmi();
  // Confirms that the environment matches the requested mode; otherwise the checks below would
  // choose their expected values from the wrong source.
  Expect(wmi.reached == withWmi, withWmi ? "Wine's WMI answers the host" : "Wine's WMI is turned off for the host");
  CheckSummary(withWmi, wmi, argv[3], argv[4]);
  CheckTriple();
  CheckMachineCode(withWmi, wmi);
  // Comes after the last check, since the entry addresses used by the checks are gone once the
  // library is unloaded.
  FreeLibrary(g_library);
  return wine_check::Finish(argv[2]);
}
