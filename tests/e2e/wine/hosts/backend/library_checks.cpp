// Dynamic libraries: only full paths load (a bare or relative name is refused even with a copy
// in the current directory), the companion's cdecl entry fills the buffer, FreeLibrary drops
// only references the backend took, and the library's and the executable's directories are
// where this host lives.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

#include "../common/check.h"
#include "backend_checks.h"
#include "platform/platform.h"

namespace backend_host {
namespace {

using vornel::platform::Current;
using vornel::platform::Handle;
using wine_check::Expect;
using wine_check::ExpectEqual;

// Checks the backend's library calls against the process's own module list, so a load or a free is
// judged by what Windows still holds and not by the backend's word. CheckLibraries tries the
// refused paths first, then loads, calls and frees the companion, then looks up modules and
// directories. The companion check starts from a process without the companion, so the refused
// paths must leave no reference behind. DirectoryOf keeps the trailing separator, which lets a
// file name be appended directly, and gives an empty string for a path without one.
std::string DirectoryOf(const std::string& path) { return path.substr(0, path.find_last_of("\\/") + 1); }

std::string OwnDirectory() {
  char path[MAX_PATH + 1] = {};
  // A null module stands for the executable. The size passed is one less than the zeroed buffer's,
  // so the last byte stays zero and the path is terminated even when it is cut.
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return DirectoryOf(path);
}

// GetModuleHandleA adds no reference, so asking does not change the count the callers are testing.
bool IsLoaded(const std::string& path) { return GetModuleHandleA(path.c_str()) != nullptr; }

void CheckRefusedPaths(const Expectations& expected) {
  auto& libraries = Current().libraries;
  const std::string directory = DirectoryOf(expected.companionPath);
  // The zero-byte row gives its length, 5, because a string built from the literal alone would end
  // at once. Read as a C string that path is just the companion's, which does load, so the refusal
  // shows that the whole string is examined. The last row is a full path, so only the absent file
  // can make it fail.
  const struct {
    std::string path;
    const char* why;
  } kRefused[] = {
      {"Ostrevi.dll", "a bare name (a copy lies in the current directory)"},
      {".\\Ostrevi.dll", "a path relative to the current directory"},
      {"C:Ostrevi.dll", "a path relative to drive C's current directory"},
      {expected.companionPath + std::string("\0.txt", 5), "a path with a zero byte inside"},
      {directory + "NoSuchLibrary.dll", "a library that is not there"},
  };
  for (const auto& r : kRefused) {
    const auto module = libraries.LoadLibraryA(r.path);
    Expect(!module.has_value(), std::string("LoadLibraryA refuses ") + r.why);
    // A load that wrongly succeeded is undone, so that one failure does not also upset the
    // companion check that follows.
    if (module) libraries.FreeLibrary(*module);
  }
}

void CheckCompanionCall(const Expectations& expected) {
  auto& libraries = Current().libraries;
  // The unload checks below count references from zero; one held from elsewhere would keep the
  // module mapped and make them fail.
  Expect(!IsLoaded(expected.companionPath), "the companion is not loaded before the check");
  const auto module = libraries.LoadLibraryA(expected.companionPath);
  if (!Expect(module.has_value(), "LoadLibraryA loads " + expected.companionPath)) return;
  ExpectEqual(static_cast<std::int64_t>(*module),
              static_cast<std::int64_t>(reinterpret_cast<Handle>(GetModuleHandleA(expected.companionPath.c_str()))),
              "the handle is the loaded module");

  const auto entry = libraries.GetProcAddress(*module, "Ostrevi");
  Expect(!libraries.GetProcAddress(*module, "NoSuchEntry").has_value(), "a missing entry is not found");
  if (Expect(entry.has_value(), "GetProcAddress finds Ostrevi")) {
    // The entry is given no size, so the buffer must be large enough for whatever it writes. It
    // starts zeroed, which ends the string even if the entry writes no terminator, as long as the
    // last byte stays untouched.
    std::vector<char> buffer(4001, '\0');
    libraries.CallBufferEntry(*entry, buffer.data());
    ExpectEqual(std::string(buffer.data()), expected.companionAnswer, "the companion's answer");
  }

  // The host takes a reference of its own: the backend's FreeLibrary, called twice, drops
  // only the one it took.
  HMODULE own = LoadLibraryA(expected.companionPath.c_str());
  // The count is 2 here, one reference from the backend and one from the host. The first call
  // brings it to 1 and the second must change nothing; if it reached Windows, the count would be 0
  // and the module gone.
  libraries.FreeLibrary(*module);
  libraries.FreeLibrary(*module);
  Expect(IsLoaded(expected.companionPath), "FreeLibrary drops no reference the backend did not take");
  // This is the Windows call, not the backend's, and it gives back the host's own reference: 1
  // becomes 0.
  if (own != nullptr) FreeLibrary(own);
  Expect(!IsLoaded(expected.companionPath), "the companion unloads once every reference is dropped");

  // Both loads give the same module handle, so the backend has to count its references and not
  // just remember the handle. The count goes 2, 1, 0; with a mere set of handles the second free
  // would be ignored and the library would stay loaded.
  const auto again = libraries.LoadLibraryA(expected.companionPath);
  const auto twice = libraries.LoadLibraryA(expected.companionPath);
  if (Expect(again && twice, "the companion loads twice")) {
    libraries.FreeLibrary(*again);
    Expect(IsLoaded(expected.companionPath), "one of two references keeps the companion loaded");
    libraries.FreeLibrary(*twice);
    Expect(!IsLoaded(expected.companionPath), "freeing both unloads it");
  }
}

void CheckModulesAndDirectories() {
  auto& libraries = Current().libraries;
  // This lookup takes no reference, which is why the later FreeLibrary on the handle has nothing
  // to drop.
  const auto kernel32 = libraries.GetModuleHandleA("kernel32.dll");
  if (Expect(kernel32.has_value(), "GetModuleHandleA finds kernel32.dll")) {
    ExpectEqual(static_cast<std::int64_t>(*kernel32),
                static_cast<std::int64_t>(reinterpret_cast<Handle>(GetModuleHandleA("kernel32.dll"))),
                "kernel32.dll's handle");
    const auto native = libraries.GetProcAddress(*kernel32, "GetNativeSystemInfo");
    Expect(native.has_value(), "kernel32.dll exports GetNativeSystemInfo");
    // Not loaded by the backend: its FreeLibrary leaves the module alone.
    libraries.FreeLibrary(*kernel32);
  }
  Expect(!libraries.GetModuleHandleA("vornel_never_loaded.dll").has_value(), "a module that is not loaded");

  // Ends in a backslash, so the backend's two directories must end in one as well to compare
  // equal.
  const std::string own = OwnDirectory();
  const auto library = libraries.LibraryDirectory();
  const auto host = libraries.HostExecutableDirectory();
  if (Expect(library.has_value(), "the library's directory is known")) {
    ExpectEqual(*library, own, "the library's directory (the backend is linked into this host)");
  }
  if (Expect(host.has_value(), "the executable's directory is known"))
    ExpectEqual(*host, own, "the executable's directory");
  ExpectEqual(libraries.LibraryFileName("Ostrevi"), "Ostrevi.dll", "the companion's file name");
}

}  // namespace

void CheckLibraries(const Expectations& expected) {
  CheckRefusedPaths(expected);
  CheckCompanionCall(expected);
  CheckModulesAndDirectories();
}

}  // namespace backend_host
