// The version resource a host or an installer reads from VornelDll.dll: the fixed file and
// product versions, and the FileVersion, ProductVersion and FileDescription texts, all from
// the one version number of the build.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <vector>

#include "../common/check.h"
#include "cases.h"

namespace wine_host {
namespace {

using wine_check::Expect;
using wine_check::ExpectEqual;

std::string Text(std::vector<char>& block, const char* name) {
  // The string table is named by language and code page in hex: 0409 is U.S. English and 04B0 is
  // code page 1200, Unicode. Texts under another table are not found.
  const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
  char* value = nullptr;
  UINT length = 0;
  // A missing entry becomes an empty string, so the caller's comparison fails and reports it
  // instead of reading through a null pointer.
  if (!VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || value == nullptr) {
    return std::string();
  }
  // The value points into the block, so it is copied out here, up to its first zero.
  return std::string(value);
}

}  // namespace

void CheckVersionResource(const VornelDll& dll, const std::string& expectedVersion) {
  unsigned major = 0, minor = 0, patch = 0;
  // An empty or incomplete version stops the case here. Text after the third number is not noticed
  // by this parse, but it still counts in the text comparisons below.
  if (!Expect(std::sscanf(expectedVersion.c_str(), "%u.%u.%u", &major, &minor, &patch) == 3,
              "--version gives MAJOR.MINOR.PATCH (got \"" + expectedVersion + "\")")) {
    return;
  }
  char path[MAX_PATH] = {};
  // The path comes from the loaded module, so the resource is read from the very file the loader
  // picked.
  const DWORD pathLength = GetModuleFileNameA(static_cast<HMODULE>(dll.Module()), path, sizeof path);
  // A path that doesn't fit makes the call return the full buffer size, so only a smaller result
  // is a whole path.
  if (!Expect(pathLength > 0 && pathLength < sizeof path, "GetModuleFileNameA names the loaded library")) return;

  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  if (!Expect(size > 0, std::string("the library has a version resource (") + path + ")")) return;
  // VerQueryValueA returns pointers into this block, so it must outlive `fixed` and stay
  // unresized.
  std::vector<char> block(size);
  if (!Expect(GetFileVersionInfoA(path, 0, size, block.data()) != 0, "GetFileVersionInfoA reads it")) return;

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedLength = 0;
  // The path "\" selects the fixed part. Its length is checked before its fields are read; if this
  // fails, the texts below are still checked.
  if (Expect(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedLength) && fixed != nullptr &&
                 fixedLength >= sizeof *fixed,
             "the resource has its fixed part")) {
    ExpectEqual(fixed->dwSignature, static_cast<DWORD>(0xFEEF04BD), "the fixed part's signature");
    const DWORD high = MAKELONG(minor, major);
    const DWORD low = MAKELONG(0, patch);
    ExpectEqual(fixed->dwFileVersionMS, high, "the file version's major and minor");
    ExpectEqual(fixed->dwFileVersionLS, low, "the file version's patch");
    ExpectEqual(fixed->dwProductVersionMS, high, "the product version's major and minor");
    ExpectEqual(fixed->dwProductVersionLS, low, "the product version's patch");
    ExpectEqual(fixed->dwFileType, static_cast<DWORD>(VFT_DLL), "the file type is a DLL");
  }
  ExpectEqual(Text(block, "FileVersion"), expectedVersion, "the FileVersion text");
  ExpectEqual(Text(block, "ProductVersion"), expectedVersion, "the ProductVersion text");
  ExpectEqual(Text(block, "OriginalFilename"), std::string("VornelDll.dll"), "the OriginalFilename text");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  Expect(Text(block, "FileDescription").rfind("Vornel", 0) == 0,
         "the FileDescription names the library (got \"" + Text(block, "FileDescription") + "\")");
}

}  // namespace wine_host
