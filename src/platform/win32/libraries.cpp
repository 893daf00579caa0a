// Dynamic libraries on Windows. Libraries load only by full path, from the directory the path
// names and the system directory, never through the current directory or PATH; the process's
// own search settings are left alone. Each load is one reference the backend owns until the
// core frees it, so FreeLibrary can never drop a reference the library did not take.
#include "platform/win32/backend.h"

#include "platform/win32/call_arguments.h"
#include "platform/win32/scoped_handles.h"
#include "platform/win32/windows_api.h"

#include <map>
#include <mutex>
#include <vector>

namespace vornel::platform::win32_backend {
namespace {

// Any address inside this module names the module to GetModuleHandleExA.
const char kModuleAnchor = 0;

constexpr DWORD kLongestPath = 32768;

// "X:\..." or a "\\server\share\..." path: the only forms that name one file whatever the
// current directory is.
bool IsFullPath(const std::string& path) {
  const auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
  const bool driveRooted = path.size() >= 3 &&
                           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                           path[1] == ':' && isSeparator(path[2]);
  const bool uncRooted = path.size() >= 3 && isSeparator(path[0]) && isSeparator(path[1]);
  return driveRooted || uncRooted;
}

// SetThreadErrorMode, from Windows 7 on: looked up at run time, so the library still loads on
// older systems. They have only the process-wide mode, which a library must not change under
// the host's other threads; there the mode stays as the host set it.
using SetThreadErrorModeFunction = BOOL(WINAPI*)(DWORD, LPDWORD);

SetThreadErrorModeFunction ThreadErrorModeCall() {
  static const SetThreadErrorModeFunction call = [] {
    const HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
    if (kernel == nullptr) return SetThreadErrorModeFunction{};
    return reinterpret_cast<SetThreadErrorModeFunction>(
        reinterpret_cast<void*>(::GetProcAddress(kernel, "SetThreadErrorMode")));
  }();
  return call;
}

// Keeps a missing or broken library from showing an error box to the host's user while it
// loads; the thread's previous mode comes back afterwards.
class QuietLoadErrors {
 public:
  QuietLoadErrors() : m_call(ThreadErrorModeCall()) {
    m_changed = m_call != nullptr && m_call(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &m_previous) != FALSE;
  }
  ~QuietLoadErrors() {
    if (m_changed) m_call(m_previous, nullptr);
  }
  QuietLoadErrors(const QuietLoadErrors&) = delete;
  QuietLoadErrors& operator=(const QuietLoadErrors&) = delete;

 private:
  SetThreadErrorModeFunction m_call;
  DWORD m_previous = 0;
  bool m_changed = false;
};

HMODULE LoadFromFullPath(const std::string& path) {
  QuietLoadErrors quiet;
  HMODULE module =
      ::LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr && ::GetLastError() == ERROR_INVALID_PARAMETER) {
    // A system without the restricted search flags: the library's own directory comes first
    // for its dependencies, then the standard order.
    module = ::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  return module;
}

// The full file name of a loaded module (null: the process's executable).
std::optional<std::string> ModuleFileName(HMODULE module) {
  for (DWORD size = MAX_PATH; size <= kLongestPath; size *= 2) {
    std::vector<char> name(size, '\0');
    const DWORD length = ::GetModuleFileNameA(module, name.data(), size);
    if (length == 0) return std::nullopt;
    if (length < size) return std::string(name.data(), length);
    // The name was cut to fit: ask again with more room.
  }
  return std::nullopt;
}

// Everything up to and including the last separator.
std::optional<std::string> DirectoryOf(const std::optional<std::string>& fileName) {
  if (!fileName) return std::nullopt;
  const std::size_t separator = fileName->find_last_of("\\/");
  if (separator == std::string::npos) return std::nullopt;
  return fileName->substr(0, separator + 1);
}

class Win32DynamicLibraries final : public DynamicLibraries {
 public:
  std::optional<Handle> LoadLibraryA(const std::string& path) override {
    if (!IsWholeCText(path) || !IsFullPath(path)) return std::nullopt;
    LibraryReference reference(LoadFromFullPath(path));
    if (!reference) return std::nullopt;
    const Handle handle = reinterpret_cast<Handle>(reference.Get());
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loaded.emplace(handle, std::move(reference));
    return handle;
  }

  std::optional<Handle> GetModuleHandleA(const std::string& name) override {
    if (!IsWholeCText(name)) return std::nullopt;
    const HMODULE module = ::GetModuleHandleA(name.c_str());
    if (module == nullptr) return std::nullopt;
    return reinterpret_cast<Handle>(module);
  }

  std::optional<Handle> GetProcAddress(Handle module, const std::string& name) override {
    if (module == kNoHandle || !IsWholeCText(name)) return std::nullopt;
    const FARPROC entry = ::GetProcAddress(reinterpret_cast<HMODULE>(module), name.c_str());
    if (entry == nullptr) return std::nullopt;
    return reinterpret_cast<Handle>(entry);
  }

  void FreeLibrary(Handle module) override {
    LibraryReference released;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      const auto found = m_loaded.find(module);
      if (found == m_loaded.end()) return;
      released = std::move(found->second);
      m_loaded.erase(found);
    }
    // `released` frees the reference here, outside the lock: the library's own unload code
    // runs then.
  }

  void CallBufferEntry(Handle entry, char* buffer) override {
    using BufferEntry = void(__cdecl*)(char*);
    if (entry == kNoHandle) return;
    EntryAs<BufferEntry>(reinterpret_cast<FARPROC>(entry))(buffer);
  }

  std::optional<std::string> LibraryDirectory() override {
    HMODULE self = nullptr;
    if (!::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              &kModuleAnchor, &self)) {
      return std::nullopt;
    }
    return DirectoryOf(ModuleFileName(self));
  }

  std::optional<std::string> HostExecutableDirectory() override { return DirectoryOf(ModuleFileName(nullptr)); }

  std::string LibraryFileName(const std::string& stem) override { return stem + ".dll"; }

 private:
  std::mutex m_mutex;
  std::multimap<Handle, LibraryReference> m_loaded;
};

}  // namespace

DynamicLibraries& LibrariesArea() {
  // Never destroyed: nothing may free libraries from inside the loader's unload notification.
  static Win32DynamicLibraries* const libraries = new Win32DynamicLibraries;
  return *libraries;
}

}  // namespace vornel::platform::win32_backend
