// Dynamic libraries: loading by full path, lookup, calling the companion library's entry,
// and where the library itself and the host executable live.
#pragma once

#include "platform/types.h"

namespace vornel::platform {

class DynamicLibraries {
 public:
  virtual ~DynamicLibraries() = default;

  // Loads a library by the exact path given; nullopt when it cannot be loaded.
  virtual std::optional<Handle> LoadLibraryA(const std::string& path) = 0;
  // A module already loaded in the process, by name; nullopt when it is not loaded.
  virtual std::optional<Handle> GetModuleHandleA(const std::string& name) = 0;
  // Whether `module` exports `name`; the address stays inside the backend.
  virtual std::optional<Handle> GetProcAddress(Handle module, const std::string& name) = 0;
  virtual void FreeLibrary(Handle module) = 0;

  // Calls an entry found by GetProcAddress as `void entry(char* buffer)` (cdecl).
  virtual void CallBufferEntry(Handle entry, char* buffer) = 0;

  // The directory holding this library, and the one holding the host executable, each
  // ending with the platform's separator; nullopt when unknown.
  virtual std::optional<std::string> LibraryDirectory() = 0;
  virtual std::optional<std::string> HostExecutableDirectory() = 0;
  // The platform's file name for a library stem: "Ostrevi" -> "Ostrevi.dll" / "libOstrevi.so".
  virtual std::string LibraryFileName(const std::string& stem) = 0;
};

}  // namespace vornel::platform
