// WMI through COM on Windows: the locator, the namespace services, query enumerators and
// result objects, each handed to the core as its interface pointer. Wide strings, variants
// and safe arrays stay in this file; the core sees texts in the system ANSI code page.
#include "platform/win32/backend.h"

#include "platform/win32/windows_api.h"

#include <oleauto.h>
#include <wbemidl.h>

#include "platform/win32/wmi_variant.h"

namespace vornel::platform::win32_backend {
namespace {

// The handle is the interface pointer itself stored as a number. Nothing checks the cast, so a
// handle of another interface would be called through the wrong method table.
template <typename Interface>
Interface* As(Handle handle) {
  return reinterpret_cast<Interface*>(handle);
}

// Adds no reference: the one COM returned passes to the core with the handle, and Release gives it
// back.
template <typename Interface>
Handle ToHandle(Interface* object) {
  return reinterpret_cast<Handle>(object);
}

// Keeps no state. A query goes from the locator through ConnectServer, CoSetProxyBlanket,
// ExecQuery and Next to Get, and COM must already be initialised on the calling thread, as nothing
// here does that.
class Win32WmiCalls : public Wmi {
 public:
  HResult CoInitializeSecurity() override {
    // The settings hold for the whole process and can be made only once; a later call returns
    // RPC_E_TOO_LATE, passed on as it is.
    return ::CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                  RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
  }

  InterfaceResult CoCreateInstanceWbemLocator() override {
    IWbemLocator* locator = nullptr;
    const HRESULT hr = ::CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                          reinterpret_cast<LPVOID*>(&locator));
    return {hr, ToHandle(locator)};
  }

  InterfaceResult ConnectServer(Handle locator, const std::string& nameSpace) override {
    const BString path(nameSpace);
    // A BString is null when the conversion or the allocation failed, so both count as out of
    // memory and COM is not called.
    if (!path) return {E_OUTOFMEMORY, kNoHandle};
    IWbemServices* services = nullptr;
    const HRESULT hr =
        As<IWbemLocator>(locator)->ConnectServer(path.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services);
    return {hr, ToHandle(services)};
  }

  HResult CoSetProxyBlanket(Handle services, const ProxyBlanket& blanket) override {
    // The blanket covers calls made through this proxy from now on, so it has to be set before
    // ExecQuery to apply to the query.
    return ::CoSetProxyBlanket(As<IUnknown>(services), blanket.authnService, blanket.authzService, nullptr,
                               blanket.authnLevel, blanket.impLevel, nullptr, blanket.capabilities);
  }

  InterfaceResult ExecQuery(Handle services, const std::string& language, const std::string& query,
                            std::uint32_t flags) override {
    const BString languageText(language);
    const BString queryText(query);
    if (!languageText || !queryText) return {E_OUTOFMEMORY, kNoHandle};
    IEnumWbemClassObject* enumerator = nullptr;
    const HRESULT hr = As<IWbemServices>(services)->ExecQuery(languageText.Get(), queryText.Get(),
                                                              static_cast<long>(flags), nullptr, &enumerator);
    return {hr, ToHandle(enumerator)};
  }

  WmiNextResult Next(Handle enumerator, std::int32_t timeout) override {
    IWbemClassObject* object = nullptr;
    ULONG returned = 0;
    // Asks for one object at most. The end of the results (1) and a timeout (0x40004) are both
    // success codes, so a test for failure alone does not show whether an object came back.
    const HRESULT hr = As<IEnumWbemClassObject>(enumerator)->Next(timeout, 1, &object, &returned);
    if (returned == 0 && object != nullptr) {
      // Nothing was handed out; an object left in the slot is not ours to read.
      object->Release();
      object = nullptr;
    }
    return {hr, ToHandle(object)};
  }

  WmiPropertyResult Get(Handle object, const std::string& property, bool wantCimType) override {
    WmiPropertyResult result;
    const WideText name(property);
    if (!name.ok) {
      result.hr = E_OUTOFMEMORY;
      return result;
    }
    Variant value;
    CIMTYPE cimType = 0;
    // The variant is cleared on return, so ToWmiValue has to copy what it holds first. A null type
    // pointer tells WMI to leave the CIM type out.
    result.hr = As<IWbemClassObject>(object)->Get(name.text.c_str(), 0, value.Out(),
                                                  wantCimType ? &cimType : nullptr, nullptr);
    result.value = ToWmiValue(value.Ref());
    if (wantCimType) result.cimType = cimType;
    return result;
  }

  void Release(Handle object) override {
    // Lets the core pass back the handle of a call that gave no interface.
    if (object != kNoHandle) As<IUnknown>(object)->Release();
  }
};

}  // namespace

Wmi& WmiArea() {
  static Win32WmiCalls wmi;
  return wmi;
}

}  // namespace vornel::platform::win32_backend
