// Loads libvornel.so from the directory of the vornel program itself.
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
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path = FileName();
  if (length > 0) {
    std::string exe(self, static_cast<std::size_t>(length));
    path = exe.substr(0, exe.rfind('/') + 1) + FileName();
  }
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
