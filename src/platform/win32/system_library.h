// A system library of the IP Helper kind, used for one call: the module already loaded in the
// process when there is one (not owned), else loaded by its full path in the system
// directory and released when the owner goes away. Never loaded by bare name, which would
// search the host's directory and the current one first.
#pragma once

#include <string>

#include "platform/win32/scoped_handles.h"
#include "platform/win32/windows_api.h"

namespace vornel::platform::win32_backend {

class SystemLibrary {
 public:
  explicit SystemLibrary(const char* fileName) {
    m_module = ::GetModuleHandleA(fileName);
    if (m_module != nullptr) return;
    char directory[MAX_PATH + 1] = {};
    const UINT length = ::GetSystemDirectoryA(directory, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    std::string path(directory, length);
    if (path.back() != '\\') path += '\\';
    path += fileName;
    m_owned = LibraryReference(::LoadLibraryA(path.c_str()));
    m_module = m_owned.Get();
  }

  // The entry `name`, or null when the library or the entry is missing.
  template <typename Function>
  Function Find(const char* name) const {
    if (m_module == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(m_module, name)));
  }

 private:
  HMODULE m_module = nullptr;
  LibraryReference m_owned;  // only what this object loaded itself
};

}  // namespace vornel::platform::win32_backend
