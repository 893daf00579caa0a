// WMI: the locator / services / enumerator / object calls of a query. Interfaces are opaque
// handles released with Release; wide strings, variants and safe arrays stay inside the
// backend, which hands back typed values in the system code page.
#pragma once

#include "platform/types.h"

namespace vornel::platform {

constexpr std::uint32_t kWbemFlagForwardOnly = 0x20;
constexpr std::int32_t kWbemNoWait = 0;
constexpr HResult kWbemSFalse = 1;
constexpr HResult kWbemSTimedOut = 0x40004;
constexpr HResult kWbemENotFound = static_cast<HResult>(0x80041002u);
constexpr std::int32_t kCimString = 8;
constexpr std::int32_t kCimFlagArray = 0x2000;

struct InterfaceResult {
  HResult hr = kEFail;
  Handle object = kNoHandle;  // kNoHandle when no interface came back
};

// A property value as the selection rules need it.
struct WmiValue {
  enum class Kind { Empty, Null, Text, Bool, Int32, TextList, Other };
  Kind kind = Kind::Empty;
  std::string text;               // Text, converted to the system code page
  bool truth = false;             // Bool
  std::int32_t integer = 0;       // Int32
  std::vector<std::string> list;  // TextList, lower to upper bound, each converted
};

struct WmiPropertyResult {
  HResult hr = kWbemENotFound;
  WmiValue value;
  std::int32_t cimType = 0;  // filled only when asked for
};

struct WmiNextResult {
  HResult hr = kWbemSFalse;
  Handle object = kNoHandle;
};

struct ProxyBlanket {
  std::uint32_t authnService = 10;  // RPC_C_AUTHN_WINNT
  std::uint32_t authzService = 0;   // RPC_C_AUTHZ_NONE
  std::uint32_t authnLevel = 3;     // RPC_C_AUTHN_LEVEL_CALL
  std::uint32_t impLevel = 3;       // RPC_C_IMP_LEVEL_IMPERSONATE
  std::uint32_t capabilities = 0;   // EOAC_NONE
};

class Wmi {
 public:
  virtual ~Wmi() = default;
  // No descriptor, COM chooses the services, default authentication, impersonate, EOAC_NONE.
  virtual HResult CoInitializeSecurity() = 0;
  // CLSID_WbemLocator, in-process server, IID_IWbemLocator.
  virtual InterfaceResult CoCreateInstanceWbemLocator() = 0;
  virtual InterfaceResult ConnectServer(Handle locator, const std::string& nameSpace) = 0;
  virtual HResult CoSetProxyBlanket(Handle services, const ProxyBlanket& blanket) = 0;
  virtual InterfaceResult ExecQuery(Handle services, const std::string& language, const std::string& query,
                                    std::uint32_t flags) = 0;
  virtual WmiNextResult Next(Handle enumerator, std::int32_t timeout) = 0;
  virtual WmiPropertyResult Get(Handle object, const std::string& property, bool wantCimType) = 0;
  virtual void Release(Handle object) = 0;
};

}  // namespace vornel::platform
