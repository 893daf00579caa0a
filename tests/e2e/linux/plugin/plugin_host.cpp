// A host program for the companion-library tests: loads the library by the full path given,
// asks DLL_VN_GetHDDInfo and DLL_VN_GetMACInfo and prints "HDD=<text>" and "MAC=<text>";
// with a second argument "hdd", only the first.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "vornel/vornel.h"

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 3 && std::string(argv[2]) == "hdd")) {
    std::fprintf(stderr, "usage: %s /full/path/libvornel.so [hdd]\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
    return 2;
  }
  using TextExport = int32_t (*)(char*, int32_t);
  using MacExport = int32_t (*)(char*, int32_t, uint32_t);
  auto hdd = reinterpret_cast<TextExport>(dlsym(library, "DLL_VN_GetHDDInfo"));
  auto mac = reinterpret_cast<MacExport>(dlsym(library, "DLL_VN_GetMACInfo"));
  if (hdd == nullptr || mac == nullptr) {
    std::fprintf(stderr, "exports missing\n");
    return 2;
  }
  std::vector<char> buffer(8192);
  const int32_t hddLength = hdd(buffer.data(), static_cast<int32_t>(buffer.size()));
  std::printf("HDD=%s\n", std::string(buffer.data(), static_cast<std::size_t>(hddLength)).c_str());
  if (argc == 2) {
    const int32_t macLength = mac(buffer.data(), static_cast<int32_t>(buffer.size()), 0xF7);
    std::printf("MAC=%s\n", std::string(buffer.data(), static_cast<std::size_t>(macLength)).c_str());
  }
  dlclose(library);
  return 0;
}
