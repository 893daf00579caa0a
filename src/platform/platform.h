// The one door from the core to the operating system. Each build links exactly one backend
// (Windows, Linux or the simulated machine), which defines Backend(); Current() is that
// backend itself (src/platform/current.cpp), or in the vornel program the backend behind
// the recording layer (src/platform/recording/).
#pragma once

#include "platform/com.h"
#include "platform/device_io.h"
#include "platform/failure_details.h"
#include "platform/firmware_access.h"
#include "platform/io_ports.h"
#include "platform/ip_helper.h"
#include "platform/kernel.h"
#include "platform/libraries.h"
#include "platform/processor.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/sockets.h"
#include "platform/source_notes.h"
#include "platform/wmi.h"

namespace vornel::platform {

struct Platform {
  KernelServices& kernel;
  Registry& registry;
  Com& com;
  Wmi& wmi;
  IpHelper& ipHelper;
  Sockets& sockets;
  DeviceIo& deviceIo;
  FirmwareAccess& firmware;
  IoPorts& ioPorts;
  Processor& processor;
  DynamicLibraries& libraries;
  HostResources& resources;
  // Told which source of a fact the core tried; none but in the recording layer.
  SourceNotes* notes = nullptr;
  // Why the backend's last operation failed, where it can say more than the Windows call.
  FailureDetails* failureDetails = nullptr;
};

// The areas of this build's backend, defined in its backend.cpp.
Platform& Backend();
// The platform the core reaches the system through.
Platform& Current();

}  // namespace vornel::platform
