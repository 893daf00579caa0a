// Loads libvornel.so by its full path in the directory of the vornel program itself, and
// never by a bare name.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "library_loader.h"

namespace vornel_tool {

const char* VornelLibrary::FileName() { return "libvornel.so"; }

VornelLibrary::~VornelLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

bool VornelLibrary::Load(std::string& error) {
  // Only the full path beside the program: a bare name would be searched for along
  // LD_LIBRARY_PATH and the system's paths, where anyone may have planted a library whose
  // constructor runs at load.
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof self) {
    error = "the program's own path cannot be read from /proc/self/exe, so the library beside it cannot be named";
    return false;
  }
  const std::string exe(self, static_cast<std::size_t>(length));
  const std::size_t slash = exe.rfind('/');
  if (slash == std::string::npos) {
    error = "the program's own path " + exe + " has no directory";
    return false;
  }
  const std::string path = exe.substr(0, slash + 1) + FileName();
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error = why != nullptr ? why : "cannot load " + path;
    return false;
  }
  return true;
}

void* VornelLibrary::Find(const char* name) const { return handle_ != nullptr ? dlsym(handle_, name) : nullptr; }

}  // namespace vornel_tool
