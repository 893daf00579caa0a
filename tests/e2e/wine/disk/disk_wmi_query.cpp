// Prints what Wine's own WMI service reports for the first disk and the BIOS, as NAME=VALUE
// lines: Win32_DiskDrive.SerialNumber of PHYSICALDRIVE0 (the first drive when none has that
// name) and Win32_BIOS.SerialNumber. Shares no code with the library.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <objbase.h>
#include <wbemidl.h>

#include <cstdio>
#include <string>

namespace {

// Turns each UTF-16 unit into one byte, with '?' for anything outside ASCII; a null pointer gives
// an empty string.
std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

// Answers an empty string both when Get fails and when the value is no string (a NULL property,
// say), so callers cannot tell these from an empty serial. The text is copied out before
// VariantClear frees the BSTR.
std::string TextProperty(IWbemClassObject* row, const wchar_t* name) {
  VARIANT value;
  VariantInit(&value);
  std::string text;
  if (SUCCEEDED(row->Get(name, 0, &value, nullptr, nullptr)) && value.vt == VT_BSTR) text = Narrow(value.bstrVal);
  VariantClear(&value);
  return text;
}

}  // namespace

int main() {
  // Kept because only a successful entry may be balanced by CoUninitialize at the end.
  const HRESULT entered = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  IWbemLocator* locator = nullptr;
  std::string disk, firstDisk, bios;
  bool diskSeen = false, biosSeen = false;
  if (SUCCEEDED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                 reinterpret_cast<void**>(&locator)))) {
    BSTR path = SysAllocString(L"root\\cimv2");
    IWbemServices* services = nullptr;
    if (SUCCEEDED(locator->ConnectServer(path, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services)) && services) {
      const wchar_t* const queries[] = {L"SELECT DeviceID, SerialNumber FROM Win32_DiskDrive",
                                        L"SELECT SerialNumber FROM Win32_BIOS"};
      for (int q = 0; q < 2; ++q) {
        BSTR language = SysAllocString(L"WQL");
        BSTR text = SysAllocString(queries[q]);
        IEnumWbemClassObject* rows = nullptr;
        // A forward-only enumerator cannot be rewound, so the loop must gather both the named
        // drive and the fallback in one pass.
        if (SUCCEEDED(services->ExecQuery(language, text, WBEM_FLAG_FORWARD_ONLY, nullptr, &rows)) && rows) {
          IWbemClassObject* row = nullptr;
          ULONG count = 0;
          // Waits without limit for each row; the end of the rows or an error gives another code
          // and ends the loop.
          while (rows->Next(WBEM_INFINITE, 1, &row, &count) == WBEM_S_NO_ERROR && count == 1) {
            if (q == 0) {
              const std::string serial = TextProperty(row, L"SerialNumber");
              if (!diskSeen) firstDisk = serial;
              diskSeen = true;
              // A substring match, since the DeviceID carries a device prefix; PHYSICALDRIVE10
              // does not match.
              if (TextProperty(row, L"DeviceID").find("PHYSICALDRIVE0") != std::string::npos) disk = serial;
            } else if (!biosSeen) {
              bios = TextProperty(row, L"SerialNumber");
              biosSeen = true;
            }
            row->Release();
          }
          rows->Release();
        }
        SysFreeString(text);
        SysFreeString(language);
      }
      services->Release();
    }
    SysFreeString(path);
    locator->Release();
  }
  if (SUCCEEDED(entered)) CoUninitialize();
  // Also taken when PHYSICALDRIVE0 is there but its serial is empty: rows PHYSICALDRIVE1 "A", then
  // PHYSICALDRIVE0 "", print A.
  if (disk.empty()) disk = firstDisk;
  std::printf("DiskSerial=%s\nBiosSerial=%s\n", disk.c_str(), bios.c_str());
  // Success means that both queries gave a row, even if the serials printed are empty.
  return diskSeen && biosSeen ? 0 : 1;
}
