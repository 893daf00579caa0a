// The simulated backend's areas, one object each, defined beside the operations they answer.
#pragma once

#include "platform/platform.h"

namespace vornel::sim::detail {

platform::KernelServices& KernelArea();
platform::Processor& ProcessorArea();
platform::Registry& RegistryArea();
platform::Com& ComArea();
platform::Wmi& WmiArea();
platform::IpHelper& IpHelperArea();
platform::Sockets& SocketsArea();
platform::DeviceIo& DeviceIoArea();
platform::FirmwareAccess& FirmwareArea();
platform::IoPorts& IoPortsArea();
platform::DynamicLibraries& LibrariesArea();
platform::HostResources& ResourcesArea();

}  // namespace vornel::sim::detail
