// COM: the apartment calls answer as Windows does (first entry S_OK, a second S_FALSE, a
// different model RPC_E_CHANGED_MODE), and CoCreateGuid gives distinct version-4 GUIDs.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <objbase.h>

#include "../common/check.h"
#include "backend_checks.h"
#include "platform/platform.h"

namespace backend_host {

// Needs a thread that has not entered COM yet; otherwise the first call would not answer S_OK.
void CheckCom() {
  using wine_check::Expect;
  using wine_check::ExpectEqual;
  auto& com = vornel::platform::Current().com;

  ExpectEqual(com.CoInitialize(), S_OK, "the first CoInitialize");
  ExpectEqual(com.CoInitialize(), S_FALSE, "a second CoInitialize");
  ExpectEqual(com.CoInitializeEx(COINIT_MULTITHREADED), RPC_E_CHANGED_MODE, "CoInitializeEx for another model");
  ExpectEqual(com.CoInitializeEx(vornel::platform::kCoinitApartmentThreaded), S_FALSE,
              "CoInitializeEx for the same model");
  // Three leaves for the three successful entries (S_OK, S_FALSE, S_FALSE); the refused
  // RPC_E_CHANGED_MODE call added none.
  com.CoUninitialize();
  com.CoUninitialize();
  com.CoUninitialize();
  // S_OK for the other model shows that the count came back to zero; one entry left over would
  // give RPC_E_CHANGED_MODE again.
  ExpectEqual(com.CoInitializeEx(COINIT_MULTITHREADED), S_OK, "CoInitializeEx once the apartment is left");
  com.CoUninitialize();

  const auto first = com.CoCreateGuid();
  const auto second = com.CoCreateGuid();
  ExpectEqual(first.hr, S_OK, "CoCreateGuid");
  ExpectEqual(second.hr, S_OK, "CoCreateGuid again");
  Expect(first.guid.data1 != second.guid.data1 || first.guid.data4 != second.guid.data4, "two GUIDs differ");
  // The version is the top four bits of data3: 0x4A3F >> 12 is 4.
  ExpectEqual(first.guid.data3 >> 12, 4, "the GUID's version");
  // The variant is the top two bits, binary 10, so 0x80 to 0xBF pass: 0xA7 & 0xC0 is 0x80.
  ExpectEqual(first.guid.data4[0] & 0xC0, 0x80, "the GUID's variant");
}

}  // namespace backend_host
