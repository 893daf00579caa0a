// The Linux backend: one object per area, answered from the machine's own sources.
#include "platform/linux/com.h"
#include "platform/linux/device_io.h"
#include "platform/linux/failure_detail.h"
#include "platform/linux/firmware_access.h"
#include "platform/linux/ip_helper.h"
#include "platform/linux/kernel.h"
#include "platform/linux/libraries.h"
#include "platform/linux/processor.h"
#include "platform/linux/registry.h"
#include "platform/linux/resources.h"
#include "platform/linux/sockets.h"
#include "platform/linux/wmi.h"
#include "platform/platform.h"

namespace vornel::platform {

Platform& Backend() {
  static linux_backend::LinuxKernel kernel;
  static linux_backend::LinuxRegistry registry;
  static linux_backend::LinuxCom com;
  static linux_backend::LinuxIpHelper ipHelper;
  static linux_backend::LinuxSockets sockets;
  static linux_backend::LinuxDeviceIo deviceIo;
  static linux_backend::LinuxFirmwareAccess firmware;
  static linux_backend::LinuxProcessor processor;
  static linux_backend::LinuxLibraries libraries;
  static linux_backend::LinuxHostResources resources;
  static linux_backend::LinuxFailureDetails failureDetails;
  static Platform platform{kernel,    registry,  com,       linux_backend::LinuxWmi(),
                           ipHelper,  sockets,   deviceIo,  firmware,
                           processor, libraries, resources, nullptr,
                           &failureDetails};
  return platform;
}

}  // namespace vornel::platform
