// The library's own answers to its WMI queries on Linux, from the machine's own sources.
#pragma once

#include "platform/wmi.h"

namespace vornel::platform::linux_backend {

Wmi& LinuxWmi();

}  // namespace vornel::platform::linux_backend
