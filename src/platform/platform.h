// The one door from the core to the operating system. Each build links exactly one backend
// (Windows, Linux or the simulated machine), which defines Current().
#pragma once

#include "platform/com.h"
#include "platform/device_io.h"
#include "platform/firmware_access.h"
#include "platform/ip_helper.h"
#include "platform/kernel.h"
#include "platform/libraries.h"
#include "platform/processor.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/sockets.h"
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
  Processor& processor;
  DynamicLibraries& libraries;
  HostResources& resources;
};

// The backend of this build.
Platform& Current();

}  // namespace vornel::platform
