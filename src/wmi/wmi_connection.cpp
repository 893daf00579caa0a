// Connecting to WMI: enter COM, set the process security, create a locator, bind the
// "ROOT\CIMV2" namespace and set the proxy blanket. Every failed step gives back what the
// attempt acquired and leaves COM again, so a later request can start afresh.
#include "wmi/wmi_connection.h"

#include "platform/platform.h"

namespace vornel {
namespace {

constexpr char kNamespace[] = "ROOT\\CIMV2";

bool Succeeded(platform::HResult hr) { return hr >= 0; }

void LeaveCom(WmiConnection& connection) {
  if (connection.comEntered) {
    platform::Current().com.CoUninitialize();
    connection.comEntered = false;
  }
}

void ReleaseInterface(platform::Handle& handle) {
  if (handle != platform::kNoHandle) {
    platform::Current().wmi.Release(handle);
    handle = platform::kNoHandle;
  }
}

std::int32_t FailAttempt(WmiConnection& connection) {
  ReleaseInterface(connection.services);
  ReleaseInterface(connection.locator);
  LeaveCom(connection);
  connection.status = -1;
  return -1;
}

std::int32_t AttemptConnection(WmiConnection& connection) {
  auto& p = platform::Current();
  connection.comEntered = Succeeded(p.com.CoInitializeEx(platform::kCoinitApartmentThreaded));

  // Fails when the host has set its process security already; the connection goes on.
  p.wmi.CoInitializeSecurity();

  connection.locator = platform::kNoHandle;
  const platform::InterfaceResult locator = p.wmi.CoCreateInstanceWbemLocator();
  connection.locator = locator.object;
  if (!Succeeded(locator.hr) || connection.locator == platform::kNoHandle) return FailAttempt(connection);

  connection.services = platform::kNoHandle;
  const platform::InterfaceResult services = p.wmi.ConnectServer(connection.locator, kNamespace);
  connection.services = services.object;
  if (!Succeeded(services.hr) || connection.services == platform::kNoHandle) return FailAttempt(connection);

  const platform::HResult blanket = p.wmi.CoSetProxyBlanket(connection.services, platform::ProxyBlanket{});
  if (!Succeeded(blanket)) return FailAttempt(connection);
  connection.status = blanket;
  return blanket;
}

}  // namespace

WmiConnection& TheWmiConnection() {
  static WmiConnection connection;
  return connection;
}

std::int32_t WmiConnect() {
  WmiConnection& connection = TheWmiConnection();
  // The last attempt's connection is taken to be still open.
  if (connection.status == 0) return 0;
  try {
    return AttemptConnection(connection);
  } catch (...) {
    // Out of memory on the way (the namespace text among others): the attempt fails.
    return FailAttempt(connection);
  }
}

void WmiDisconnect() {
  WmiConnection& connection = TheWmiConnection();
  ReleaseInterface(connection.services);
  ReleaseInterface(connection.locator);
  LeaveCom(connection);
}

}  // namespace vornel
