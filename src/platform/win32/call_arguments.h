// Small helpers for handing the core's values to Windows calls: texts that a C string would
// silently cut, and addresses from GetProcAddress called as the function type they have.
#pragma once

#include "platform/win32/windows_api.h"

#include <string>

namespace vornel::platform::win32_backend {

// A text with a zero byte inside would reach Windows cut at that byte and name something
// else than the caller meant, so such texts are refused.
inline bool IsWholeCText(const std::string& text) { return text.find('\0') == std::string::npos; }

// An exported entry as the function type its owner documents. The detour through
// `void (*)()` is the one cast between function types the compiler accepts silently.
template <typename Function>
Function EntryAs(FARPROC entry) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(entry));
}

}  // namespace vornel::platform::win32_backend
