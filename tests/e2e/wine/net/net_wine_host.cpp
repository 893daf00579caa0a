// Network identity under Wine, two programs in one:
//   net_wine_host library PATH     the library's answers, loaded by full path: lines
//                                  "mac:FLAGS=TEXT" for several flag words, "id=TEXT", "ip=TEXT"
//   net_wine_host reader           what Wine itself reports, read without the library:
//                                  "wmi-list=", "wmi-connected=", "wmi-ip=" from WMI (physical
//                                  adapters not named virtual, colon form as WMI gives it),
//                                  "adapter=NAME ADDRESS" per GetAdaptersInfo entry (the first
//                                  six address bytes, lower case), "up=ADDRESS" for the first
//                                  operational IPv4 adapter of GetAdaptersAddresses
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <objbase.h>
#include <wbemidl.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using TextExport = int(__stdcall*)(char*, int);
using MacExport = int(__stdcall*)(char*, int, unsigned);

// Reads exactly six bytes, so the caller must supply at least that many. The text is 17 characters
// plus a terminator and fits the 32-byte array: bytes 00 1B 2C 3D 4E 5F give "00-1B-2C-3D-4E-5F"
// with `upper` set and "00-1b-2c-3d-4e-5f" without.
std::string Hyphens(const BYTE* bytes, bool upper) {
  char text[32];
  std::snprintf(text, sizeof text, upper ? "%02X-%02X-%02X-%02X-%02X-%02X" : "%02x-%02x-%02x-%02x-%02x-%02x", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]);
  return text;
}

// Resolves all three exports before calling any of them, so a missing one gives one message and
// exit status 1 instead of partial output. Failures are reported on standard output, where the
// answers go too.
int Library(const char* path) {
  HMODULE library = LoadLibraryA(path);
  if (library == nullptr) return std::printf("cannot load %s\n", path), 1;
  auto mac = reinterpret_cast<MacExport>(reinterpret_cast<void*>(GetProcAddress(library, "DLL_VN_GetMACInfo")));
  auto id = reinterpret_cast<TextExport>(reinterpret_cast<void*>(GetProcAddress(library, "DLL_VN_GetMACAddressNetBios")));
  auto ip = reinterpret_cast<TextExport>(reinterpret_cast<void*>(GetProcAddress(library, "DLL_VN_GetLocalIP")));
  if (mac == nullptr || id == nullptr || ip == nullptr) return std::printf("missing exports\n"), 1;
  char buffer[4096];
  // 0xF7 is 1111 0111 in binary: it contains the single bits 0x01, 0x02, 0x10 and 0x20 of this
  // list but not 0x08. The run therefore shows the combined word, four of its bits alone, one bit
  // outside it, and no bit at all.
  for (unsigned flags : {0xF7u, 0x01u, 0x02u, 0x08u, 0x10u, 0x20u, 0x00u}) {
    const int length = mac(buffer, sizeof buffer, flags);
    // The returned length is the precision of %.*s, so printing stops there even if the answer has
    // no terminator. Each answer is printed before the next call reuses the buffer.
    std::printf("mac:0x%02X=%.*s\n", flags, length, buffer);
  }
  int length = id(buffer, sizeof buffer);
  std::printf("id=%.*s\n", length, buffer);
  length = ip(buffer, sizeof buffer);
  std::printf("ip=%.*s\n", length, buffer);
  FreeLibrary(library);
  return 0;
}

// Accepts null and yields an empty string for it. Each UTF-16 unit from 128 up becomes '?', so the
// result is pure ASCII; ReadWmi relies on that when it widens an address again character by
// character.
std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out.push_back(static_cast<char>(*text < 128 ? *text : '?'));
  return out;
}

// Runs one query and calls `row` for each object.
template <typename Row>
void Query(IWbemServices* services, const wchar_t* text, Row row) {
  // `row` borrows the object: it is released here right after the call, so a callback must copy
  // what it wants to keep. A failed query calls `row` zero times and reports nothing, which leaves
  // the caller's results empty.
  IEnumWbemClassObject* objects = nullptr;
  BSTR language = SysAllocString(L"WQL");
  BSTR query = SysAllocString(text);
  const HRESULT hr = services->ExecQuery(language, query, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
                                         &objects);
  SysFreeString(language);
  SysFreeString(query);
  if (FAILED(hr) || objects == nullptr) return;
  for (;;) {
    IWbemClassObject* object = nullptr;
    ULONG got = 0;
    // With WBEM_FLAG_RETURN_IMMEDIATELY, ExecQuery returns before the results are ready, so an
    // error may first show up here. Anything but S_OK, whether the end of the rows or a failure,
    // ends the loop.
    if (objects->Next(WBEM_INFINITE, 1, &object, &got) != S_OK || got == 0) break;
    row(object);
    object->Release();
  }
  objects->Release();
}

// A missing property, a null value and a value of another type all come back as an empty string.
// The text is copied before VariantClear frees the BSTR.
std::string TextProperty(IWbemClassObject* object, const wchar_t* name) {
  VARIANT value;
  VariantInit(&value);
  std::string text;
  if (SUCCEEDED(object->Get(name, 0, &value, nullptr, nullptr)) && value.vt == VT_BSTR) text = Narrow(value.bstrVal);
  VariantClear(&value);
  return text;
}

void ReadWmi() {
  // Without COM the function leaves before its printf, so no "wmi-" line appears. Later failures
  // still reach the printf and give lines with empty values.
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return;
  CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                       EOAC_NONE, nullptr);
  IWbemLocator* locator = nullptr;
  IWbemServices* services = nullptr;
  std::string list, connected, address;
  if (SUCCEEDED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                 reinterpret_cast<void**>(&locator)))) {
    BSTR space = SysAllocString(L"root\\cimv2");
    if (SUCCEEDED(locator->ConnectServer(space, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services))) {
      Query(services, L"SELECT * FROM Win32_NetworkAdapter", [&](IWbemClassObject* adapter) {
        VARIANT physical, status;
        VariantInit(&physical);
        VariantInit(&status);
        adapter->Get(L"PhysicalAdapter", 0, &physical, nullptr, nullptr);
        adapter->Get(L"NetConnectionStatus", 0, &status, nullptr, nullptr);
        const std::string mac = TextProperty(adapter, L"MACAddress");
        const std::string name = TextProperty(adapter, L"Name");
        // The type is tested before the value because both variants stay VT_EMPTY when Get fails;
        // such an adapter counts as not physical.
        const bool isPhysical = physical.vt == VT_BOOL && physical.boolVal != VARIANT_FALSE;
        // Leaving out the first letter lets the case-sensitive search match both "Virtual" and
        // "virtual".
        if (isPhysical && !mac.empty() && name.find("irtual") == std::string::npos) {
          list += (list.empty() ? "" : ";") + mac;
          VARIANT number;
          VariantInit(&number);
          // Status 2 is "Connected" in Win32_NetworkAdapter. The conversion accepts whichever
          // integer type the provider delivers and fails on a null status, so an adapter without
          // one is not taken. The first match wins, since `connected` is then no longer empty.
          if (connected.empty() && SUCCEEDED(VariantChangeType(&number, &status, 0, VT_I4)) && number.lVal == 2) {
            connected = mac;
          }
        }
        VariantClear(&physical);
        VariantClear(&status);
      });
      // The second query needs the address found by the first, in the colon form WMI itself gave,
      // so that the WHERE comparison matches. Without a connected adapter the IP address stays
      // empty.
      if (!connected.empty()) {
        const std::wstring query = L"SELECT IPAddress FROM Win32_NetworkAdapterConfiguration WHERE MACAddress = '" +
                                   std::wstring(connected.begin(), connected.end()) + L"'";
        Query(services, query.c_str(), [&](IWbemClassObject* configuration) {
          VARIANT value;
          VariantInit(&value);
          if (SUCCEEDED(configuration->Get(L"IPAddress", 0, &value, nullptr, nullptr)) && value.vt == (VT_ARRAY | VT_BSTR)) {
            // These starting bounds describe an empty array, so the loop below does nothing if the
            // bounds cannot be read.
            LONG low = 0, high = -1;
            SafeArrayGetLBound(value.parray, 1, &low);
            SafeArrayGetUBound(value.parray, 1, &high);
            for (LONG i = low; i <= high && address.empty(); ++i) {
              BSTR entry = nullptr;
              // SafeArrayGetElement hands out a copy of the string, which has to be freed
              // separately from the array that VariantClear releases. The loop stops at the first
              // non-empty address.
              if (SUCCEEDED(SafeArrayGetElement(value.parray, &i, &entry))) {
                address = Narrow(entry);
                SysFreeString(entry);
              }
            }
          }
          VariantClear(&value);
        });
      }
      services->Release();
    }
    SysFreeString(space);
    locator->Release();
  }
  // The services and locator pointers are released above, before COM is left; releasing them
  // afterwards would call into an apartment that is gone.
  CoUninitialize();
  std::printf("wmi-list=%s\nwmi-connected=%s\nwmi-ip=%s\n", list.c_str(), connected.c_str(), address.c_str());
}

void ReadIpHelper() {
  ULONG size = 0;
  // The first call passes no buffer and just obtains the size needed. The extra byte keeps the
  // vector non-empty when the size stays 0, and the size check then skips the second call.
  GetAdaptersInfo(nullptr, &size);
  std::vector<BYTE> info(size + 1);
  if (size != 0 && GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(info.data()), &size) == NO_ERROR) {
    // The Next pointers lead to entries inside `info`, so the vector must outlive the walk.
    for (auto* a = reinterpret_cast<IP_ADAPTER_INFO*>(info.data()); a != nullptr; a = a->Next) {
      std::printf("adapter=%s %s\n", a->AdapterName, Hyphens(a->Address, false).c_str());
    }
  }
  size = 0;
  GetAdaptersAddresses(AF_INET, 0, nullptr, nullptr, &size);
  std::vector<BYTE> addresses(size + 1);
  if (size != 0 && GetAdaptersAddresses(AF_INET, 0, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(addresses.data()),
                                        &size) == NO_ERROR) {
    for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(addresses.data()); a != nullptr; a = a->Next) {
      const std::string mac = Hyphens(a->PhysicalAddress, true);
      // Interfaces without a hardware address, such as loopback, show up as all zeros and are
      // passed over even when operational. The break keeps the output to one "up=" line.
      if (a->OperStatus == IfOperStatusUp && mac != "00-00-00-00-00-00") {
        std::printf("up=%s\n", mac.c_str());
        break;
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The argument count must match exactly; an extra or missing argument falls through to the usage
  // text and exit status 2.
  if (argc == 3 && std::strcmp(argv[1], "library") == 0) return Library(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "reader") == 0) {
    ReadWmi();
    ReadIpHelper();
    return 0;
  }
  std::printf("usage: net_wine_host library PATH | reader\n");
  return 2;
}
