// Dynamic libraries on Linux (dlopen, dlsym, dlclose), and the backend's own kernel services
// offered as the built-in module "kernel32.dll".
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "platform/libraries.h"

namespace vornel::platform::linux_backend {

class LinuxLibraries : public DynamicLibraries {
 public:
  std::optional<Handle> LoadLibraryA(const std::string& path) override;
  std::optional<Handle> GetModuleHandleA(const std::string& name) override;
  std::optional<Handle> GetProcAddress(Handle module, const std::string& name) override;
  void FreeLibrary(Handle module) override;
  void CallBufferEntry(Handle entry, char* buffer) override;
  std::optional<std::string> LibraryDirectory() override;
  std::optional<std::string> HostExecutableDirectory() override;
  std::string LibraryFileName(const std::string& stem) override;

 private:
  std::mutex m_mutex;
  std::map<Handle, int> m_loaded;          // libraries LoadLibraryA opened, with their open counts
  std::map<Handle, std::string> m_looked;  // modules GetModuleHandleA found loaded, by the name asked
};

}  // namespace vornel::platform::linux_backend
