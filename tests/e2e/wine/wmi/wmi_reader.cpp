// The independent WMI reader: plain COM calls, one query per class.
#include "wmi_reader.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <oleauto.h>
#include <wbemidl.h>

namespace wmi_e2e {
namespace {

// Converts to the ANSI code page in two passes: the first measures, the second fills. Passing the
// explicit length keeps the terminator out of the count, so `size` is exactly the number of text
// bytes, which can exceed `length` when a character needs several bytes. Null, empty and
// unconvertible text all give an empty string.
std::string Narrow(BSTR text) {
  if (text == nullptr) return std::string();
  const int length = static_cast<int>(SysStringLen(text));
  if (length == 0) return std::string();
  const int size = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, length, &out[0], size, nullptr, nullptr);
  return out;
}

// Cuts each character to one byte, which is lossless just for ASCII; the property names passed in
// this file are ASCII literals.
std::string NarrowName(const wchar_t* name) {
  std::string out;
  for (; *name != 0; ++name) out.push_back(static_cast<char>(*name));
  return out;
}

// The text properties of the first object the query returns.
void ReadFirst(IWbemServices* services, const wchar_t* query, const wchar_t* const* names, int count,
               std::map<std::string, std::string>& facts) {
  // `names` must hold at least `count` entries. A property that is missing, null or not a string
  // adds no key, so a reader of the map sees absence rather than an empty value.
  BSTR language = SysAllocString(L"WQL");
  BSTR text = SysAllocString(query);
  IEnumWbemClassObject* rows = nullptr;
  const HRESULT hr = services->ExecQuery(language, text, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                         nullptr, &rows);
  SysFreeString(language);
  SysFreeString(text);
  if (FAILED(hr) || rows == nullptr) return;
  IWbemClassObject* row = nullptr;
  ULONG got = 0;
  if (rows->Next(WBEM_INFINITE, 1, &row, &got) == S_OK && got == 1) {
    for (int i = 0; i < count; ++i) {
      VARIANT value;
      VariantInit(&value);
      if (SUCCEEDED(row->Get(names[i], 0, &value, nullptr, nullptr)) && V_VT(&value) == VT_BSTR) {
        facts[NarrowName(names[i])] = Narrow(V_BSTR(&value));
      }
      VariantClear(&value);
    }
    row->Release();
  }
  rows->Release();
}

}  // namespace

std::map<std::string, std::string> ReadWmiFacts() {
  std::map<std::string, std::string> facts;
  // Fails if the thread already belongs to a single-threaded apartment. COM is usable there all
  // the same, so the work goes on and the result only decides whether CoUninitialize is owed at
  // the end.
  const HRESULT entered = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  IWbemLocator* locator = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                 reinterpret_cast<void**>(&locator)))) {
    BSTR path = SysAllocString(L"root\\cimv2");
    IWbemServices* services = nullptr;
    if (SUCCEEDED(locator->ConnectServer(path, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services)) &&
        services != nullptr) {
      const wchar_t* const processor[] = {L"ProcessorId", L"Name"};
      const wchar_t* const system[] = {L"CSName"};
      const wchar_t* const bios[] = {L"ReleaseDate"};
      // The three queries are independent: one that fails leaves its keys out and the others still
      // run. Each call of this function connects and queries afresh, so a changed value shows up
      // in the next call.
      ReadFirst(services, L"SELECT ProcessorId, Name FROM Win32_Processor", processor, 2, facts);
      ReadFirst(services, L"SELECT CSName FROM Win32_OperatingSystem", system, 1, facts);
      ReadFirst(services, L"SELECT ReleaseDate FROM Win32_BIOS", bios, 1, facts);
      services->Release();
    }
    SysFreeString(path);
    locator->Release();
  }
  if (SUCCEEDED(entered)) CoUninitialize();
  return facts;
}

// "20210704000000.000000+000" loses its tail back to the 4 and becomes "20210704". A zero ending
// the day goes too: "20210710000000.000000+000" becomes "2021071". Text made up entirely of
// trimmed characters gives an empty string.
std::string TrimmedReleaseDate(const std::string& date) {
  const char* const trimmed = "0+. ";
  const std::size_t last = date.find_last_not_of(trimmed);
  if (last == std::string::npos) return std::string();
  // Cannot fail here: `last` already found a character that is kept, so `first` is at most `last`.
  const std::size_t first = date.find_first_not_of(trimmed);
  return date.substr(first, last - first + 1);
}

}  // namespace wmi_e2e
