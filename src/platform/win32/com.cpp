// COM on Windows: entering and leaving the calling thread's apartment, and GUID creation.
// The core balances every successful entry with CoUninitialize itself.
#include "platform/win32/backend.h"

#include "platform/win32/windows_api.h"

#include <objbase.h>

namespace vornel::platform::win32_backend {
namespace {

class Win32ComCalls final : public Com {
 public:
  HResult CoInitialize() override { return ::CoInitialize(nullptr); }

  HResult CoInitializeEx(std::uint32_t coinit) override { return ::CoInitializeEx(nullptr, coinit); }

  void CoUninitialize() override { ::CoUninitialize(); }

  GuidResult CoCreateGuid() override {
    GUID created{};
    GuidResult result;
    result.hr = ::CoCreateGuid(&created);
    if (FAILED(result.hr)) return result;
    result.guid.data1 = created.Data1;
    result.guid.data2 = created.Data2;
    result.guid.data3 = created.Data3;
    for (std::size_t i = 0; i < result.guid.data4.size(); ++i) result.guid.data4[i] = created.Data4[i];
    return result;
  }
};

}  // namespace

Com& ComArea() {
  static Win32ComCalls com;
  return com;
}

}  // namespace vornel::platform::win32_backend
