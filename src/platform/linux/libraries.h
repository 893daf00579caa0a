// Dynamic libraries on Linux (dlopen, dlsym, dlclose), and the backend's own kernel services
// offered as the built-in module "kernel32.dll".
#pragma once

#include <sys/types.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/libraries.h"
#include "platform/linux/file_tree.h"

namespace vornel::platform::linux_backend {

// A library file opened for loading, or why it may not be loaded.
struct LibraryFileCheck {
  UniqueFd fd;          // the file, opened without following a link; invalid when refused or missing
  std::string refusal;  // why a file that is there is not loaded; empty when it is missing
};

// Opens the library file at `path` (absolute) only when it is a regular file owned by root or
// by `libraryOwner` (the owner of this library's own file), writable by neither its group nor
// others, in a directory others may not write to, unless that directory is sticky and owned
// by the file's owner (no one else may then replace the file). Otherwise it counts as missing,
// with the reason for one that is there.
LibraryFileCheck OpenTrustedLibraryFile(const std::string& path, std::optional<uid_t> libraryOwner);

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
