// Areas a real backend does not offer (yet, or on its platform): every operation fails the
// way the Windows call fails when the facility is missing.
#pragma once

#include "platform/platform.h"

namespace vornel::platform {

class UnavailableWmi : public Wmi {
 public:
  HResult CoInitializeSecurity() override { return kEFail; }
  InterfaceResult CoCreateInstanceWbemLocator() override { return {}; }
  InterfaceResult ConnectServer(Handle, const std::string&) override { return {}; }
  HResult CoSetProxyBlanket(Handle, const ProxyBlanket&) override { return kEFail; }
  InterfaceResult ExecQuery(Handle, const std::string&, const std::string&, std::uint32_t) override { return {}; }
  WmiNextResult Next(Handle, std::int32_t) override { return {}; }
  WmiPropertyResult Get(Handle, const std::string&, bool) override { return {}; }
  void Release(Handle) override {}
};

class UnavailableRegistry : public Registry {
 public:
  std::optional<Handle> RegOpenKeyExA(Handle, const std::string&, std::uint32_t) override { return std::nullopt; }
  RegistryValue RegQueryValueExA(Handle, const std::string&, std::uint32_t) override { return {}; }
  void RegCloseKey(Handle) override {}
};

class UnavailableIpHelper : public IpHelper {
 public:
  AdaptersInfoResult GetAdaptersInfo(std::uint32_t) override { return {}; }
  bool HasGetAdaptersAddresses() override { return false; }
  AdaptersAddressesResult GetAdaptersAddresses(std::uint32_t, std::uint32_t, std::uint32_t) override { return {}; }
  TcpTableResult GetTcpTable(std::uint32_t, bool) override { return {}; }
  bool HasGetExtendedTcpTable() override { return false; }
  TcpTableResult GetExtendedTcpTable(std::uint32_t, bool) override { return {}; }
};

class UnavailableSockets : public Sockets {
 public:
  bool WSAStartup(std::uint16_t) override { return false; }
  void WSACleanup() override {}
  std::optional<std::string> gethostname(std::uint32_t) override { return std::nullopt; }
  std::optional<std::vector<std::uint32_t>> gethostbyname(const std::string&) override { return std::nullopt; }
};

class UnavailableDeviceIo : public DeviceIo {
 public:
  std::optional<Handle> CreateFileA(const std::string&, std::uint32_t, std::uint32_t) override { return std::nullopt; }
  DeviceIoResult DeviceIoControl(Handle, std::uint32_t, const std::vector<std::uint8_t>&, std::uint32_t) override {
    return {};
  }
  void CloseHandle(Handle) override {}
};

class UnavailableFirmwareAccess : public FirmwareAccess {
 public:
  SectionResult ZwOpenSection(const std::string&, std::uint32_t) override { return {}; }
  ViewResult ZwMapViewOfSection(Handle, std::uint64_t, std::uint32_t) override { return {}; }
  NtStatus ZwUnmapViewOfSection(std::uint64_t) override { return kStatusAccessDenied; }
  void CloseSection(Handle) override {}
  std::uint32_t PortIn(std::uint16_t, int) override { return 0; }
  void PortOut(std::uint16_t, int, std::uint32_t) override {}
  std::optional<std::uint16_t> FindFreeDescriptor(DescriptorTable) override { return std::nullopt; }
  void DescriptorWrite(DescriptorTable, std::uint16_t, const std::array<std::uint8_t, 8>&) override {}
  std::optional<std::vector<std::uint8_t>> ReadLowMemory9x(std::uint32_t, std::uint32_t) override {
    return std::nullopt;
  }
};

class UnavailableHostResources : public HostResources {
 public:
  std::optional<std::vector<std::uint8_t>> FindResourceA(const std::string&, std::uint32_t) override {
    return std::nullopt;
  }
};

}  // namespace vornel::platform
