// The recording decorators, one a platform area, each over the backend's own area.
#pragma once

#include "platform/platform.h"

namespace vornel::platform::recording {

KernelServices& RecordedKernel(KernelServices& inner);
Registry& RecordedRegistry(Registry& inner);
Com& RecordedCom(Com& inner);
Wmi& RecordedWmi(Wmi& inner);
IpHelper& RecordedIpHelper(IpHelper& inner);
Sockets& RecordedSockets(Sockets& inner);
DeviceIo& RecordedDeviceIo(DeviceIo& inner);
FirmwareAccess& RecordedFirmware(FirmwareAccess& inner);
IoPorts& RecordedIoPorts(IoPorts& inner);
Processor& RecordedProcessor(Processor& inner);
DynamicLibraries& RecordedLibraries(DynamicLibraries& inner);
HostResources& RecordedResources(HostResources& inner);
SourceNotes& RecordedNotes();

}  // namespace vornel::platform::recording
