// The one header of the Windows backend that includes <windows.h>: lean, without the min and
// max macros, for the oldest Windows the library loads on, XP. Anything newer is looked up at
// run time (see system_library.h), so no import of the DLL names a function XP lacks.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0501
#endif
#ifndef WINVER
#define WINVER _WIN32_WINNT
#endif

#include <windows.h>
