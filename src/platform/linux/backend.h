// The Linux backend's areas, one object each, defined beside the operations they answer (the
// classes are in the areas' own headers, for the tests that build them over a fixture tree).
#pragma once

#include "platform/platform.h"

namespace vornel::platform::linux_backend {

KernelServices& KernelArea();
Processor& ProcessorArea();
Registry& RegistryArea();
Com& ComArea();
Wmi& WmiArea();
IpHelper& IpHelperArea();
Sockets& SocketsArea();
DeviceIo& DeviceIoArea();
FirmwareAccess& FirmwareArea();
IoPorts& IoPortsArea();
DynamicLibraries& LibrariesArea();
HostResources& ResourcesArea();

}  // namespace vornel::platform::linux_backend
