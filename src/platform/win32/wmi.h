// WMI through COM on Windows: the locator, services, enumerators and objects of a query.
#pragma once

#include "platform/wmi.h"

namespace vornel::platform::win32_backend {

Wmi& Win32Wmi();

}  // namespace vornel::platform::win32_backend
