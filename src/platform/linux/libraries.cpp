// Dynamic libraries: a library is loaded only by the exact path given, and only when no one
// but root or the owner of this library could have put it there or changed it; entries are
// looked up with dlsym, and a library is closed only as often as this backend opened it.
//
// "kernel32.dll" is the backend itself: GetModuleHandleA of that name answers a built-in
// module whose entries are the kernel services of this backend (GetNativeSystemInfo among
// them), so code that asks for them by name, as Windows code does, finds them; "ntdll.dll"
// likewise answers the physical-memory section entries of the backend.
#include "platform/linux/libraries.h"
#include "platform/linux/backend.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <utility>

#include "platform/linux/ascii_case.h"
#include "platform/linux/failure_detail.h"
#include "platform/linux/file_tree.h"

namespace vornel::platform::linux_backend {
namespace {

const char* const kBuiltInEntries[] = {
    "GetVersionExA",         "GetSystemDirectoryA", "GetLogicalDriveStringsA", "GetDriveTypeA",
    "GetVolumeInformationA", "GetDiskFreeSpaceExA", "GetComputerNameA",        "GetSystemInfo",
    "GetNativeSystemInfo",   "GetCurrentProcessId", "IsDBCSLeadByte",
};
constexpr std::size_t kBuiltInEntryCount = sizeof kBuiltInEntries / sizeof kBuiltInEntries[0];
const char kBuiltInModule = 0;  // its address is the module handle

// "ntdll.dll" is built in the same way: its section entries are the backend's firmware area.
const char* const kNativeEntries[] = {"ZwOpenSection", "ZwMapViewOfSection", "ZwUnmapViewOfSection",
                                      "RtlInitUnicodeString"};
constexpr std::size_t kNativeEntryCount = sizeof kNativeEntries / sizeof kNativeEntries[0];
const char kNativeModule = 0;

Handle BuiltInModuleHandle() { return reinterpret_cast<Handle>(&kBuiltInModule); }
Handle NativeModuleHandle() { return reinterpret_cast<Handle>(&kNativeModule); }

Handle BuiltInEntryHandle(std::size_t index) { return reinterpret_cast<Handle>(&kBuiltInEntries[index]); }
Handle NativeEntryHandle(std::size_t index) { return reinterpret_cast<Handle>(&kNativeEntries[index]); }

bool IsBuiltInEntry(Handle entry) {
  for (std::size_t i = 0; i < kBuiltInEntryCount; ++i) {
    if (entry == BuiltInEntryHandle(i)) return true;
  }
  for (std::size_t i = 0; i < kNativeEntryCount; ++i) {
    if (entry == NativeEntryHandle(i)) return true;
  }
  return false;
}

bool SameModuleName(const std::string& name, const char* builtIn) { return SameNameIgnoringCase(name, builtIn); }

// The hexadecimal number of ASCII digits at `at`, moving `at` past it.
std::optional<std::uint64_t> HexNumberAt(const std::string& text, std::size_t& at) {
  std::uint64_t value = 0;
  const std::size_t start = at;
  for (; at < text.size() && IsAsciiHexDigit(text[at]); ++at) {
    if (at - start >= 16) return std::nullopt;
    const char c = text[at];
    const int digit = IsAsciiDigit(c) ? c - '0' : (UpperAscii(c) - 'A' + 10);
    value = (value << 4) | static_cast<std::uint64_t>(digit);
  }
  if (at == start) return std::nullopt;
  return value;
}

// One line of /proc/self/maps, "low-high perms offset dev inode   path": the address range
// and where the path starts (the line's end when there is none).
bool ParseMapsLine(const std::string& line, std::uint64_t& low, std::uint64_t& high, std::size_t& pathStart) {
  std::size_t at = 0;
  const auto first = HexNumberAt(line, at);
  if (!first || at >= line.size() || line[at] != '-') return false;
  ++at;
  const auto last = HexNumberAt(line, at);
  if (!last) return false;
  for (int field = 0; field < 4; ++field) {  // perms, offset, dev, inode
    while (at < line.size() && IsAsciiSpace(line[at])) ++at;
    if (at == line.size()) return false;
    while (at < line.size() && !IsAsciiSpace(line[at])) ++at;
  }
  while (at < line.size() && IsAsciiSpace(line[at])) ++at;
  low = *first;
  high = *last;
  pathStart = at;
  return true;
}

// The file holding `address` from the process's own map, for objects dladdr names by a
// relative path.
std::optional<std::string> MappedFileOf(const void* address) {
  const auto maps = ReadTreeFile("/proc/self/maps", 16 * 1024 * 1024);
  if (!maps) return std::nullopt;
  const auto where = reinterpret_cast<std::uintptr_t>(address);
  std::istringstream lines(*maps);
  for (std::string line; std::getline(lines, line);) {
    std::uint64_t low = 0, high = 0;
    std::size_t pathStart = 0;
    if (!ParseMapsLine(line, low, high, pathStart)) continue;
    if (where < low || where >= high) continue;
    std::string path = line.substr(pathStart);
    if (path.empty() || path[0] != '/') return std::nullopt;
    return path;
  }
  return std::nullopt;
}

// This library's own file (the program's, when the core is linked into it): its directory and
// its owner, learned at the first question; neither changes while it is loaded.
struct OwnFile {
  std::optional<std::string> directory;
  std::optional<uid_t> owner;
};

std::optional<std::string> OwnFilePath() {
  const void* self = reinterpret_cast<const void*>(&BuiltInModuleHandle);
  Dl_info info{};
  if (::dladdr(self, &info) != 0 && info.dli_fname != nullptr && info.dli_fname[0] == '/') {
    return std::string(info.dli_fname);
  }
  return MappedFileOf(self);
}

const OwnFile& OwnLibraryFile() {
  static const OwnFile own = [] {
    OwnFile file;
    if (const auto path = OwnFilePath()) {
      file.directory = DirectoryWithSeparator(*path);
      struct stat info;
      if (::stat(path->c_str(), &info) == 0) file.owner = info.st_uid;
    }
    return file;
  }();
  return own;
}

}  // namespace

LibraryFileCheck OpenTrustedLibraryFile(const std::string& path, std::optional<uid_t> libraryOwner) {
  LibraryFileCheck check;
  const std::string directory = DirectoryWithSeparator(path);
  const std::string name = path.substr(directory.size());
  if (directory.empty() || name.empty()) return check;
  // The file first, so that a missing companion (the usual case) costs one open; its
  // directory is then looked at for who could have put it there.
  UniqueFd file = OpenReadOnly(path, O_NOFOLLOW | O_NONBLOCK);
  if (!file.Valid()) {
    if (errno == ELOOP) check.refusal = path + ": a symbolic link";
    return check;  // anything else: missing or unreadable, as a failed load
  }
  const UniqueFd dir = OpenReadOnly(directory, O_DIRECTORY);
  if (!dir.Valid()) return check;
  struct stat fileInfo, dirInfo;
  if (::fstat(file.Get(), &fileInfo) != 0 || ::fstat(dir.Get(), &dirInfo) != 0) return check;
  if (!S_ISREG(fileInfo.st_mode)) {
    check.refusal = path + ": not a regular file";
  } else if (fileInfo.st_uid != 0 && (!libraryOwner || fileInfo.st_uid != *libraryOwner)) {
    check.refusal = path + ": owned by uid " + std::to_string(fileInfo.st_uid) + ", neither root nor the owner of this library" +
                    (libraryOwner ? " (uid " + std::to_string(*libraryOwner) + ")" : std::string());
  } else if ((fileInfo.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    check.refusal = path + ": writable by its group or by others";
  } else if ((dirInfo.st_mode & S_IWOTH) != 0 && !((dirInfo.st_mode & S_ISVTX) != 0 && dirInfo.st_uid == fileInfo.st_uid)) {
    // In a sticky directory only its owner and a file's owner may replace the file.
    check.refusal = directory + ": writable by others" +
                    std::string((dirInfo.st_mode & S_ISVTX) != 0 ? ", and owned by another user than the library file"
                                                                 : " and not sticky");
  } else {
    check.fd = std::move(file);
  }
  return check;
}

std::optional<Handle> LinuxLibraries::LoadLibraryA(const std::string& path) {
  // A name without a directory would be searched for along the library path: load only the
  // file named.
  if (path.find('/') == std::string::npos) return std::nullopt;
  LibraryFileCheck check = OpenTrustedLibraryFile(path, OwnLibraryFile().owner);
  if (!check.fd.Valid()) {
    // Why a file that is there counts as missing, for `vornel explain`; a missing one has
    // its open's failure noted already.
    if (!check.refusal.empty()) NoteFailure(check.refusal + ": not loaded");
    return std::nullopt;
  }
  // The file checked is the file loaded: the loader opens it again through the descriptor,
  // not through the path, which someone could point elsewhere meanwhile.
  const std::string opened = "/proc/self/fd/" + std::to_string(check.fd.Get());
  void* library = ::dlopen(opened.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::nullopt;
  const Handle handle = reinterpret_cast<Handle>(library);
  std::lock_guard<std::mutex> lock(m_mutex);
  ++m_loaded[handle];
  return handle;
}


std::optional<Handle> LinuxLibraries::GetModuleHandleA(const std::string& name) {
  if (SameModuleName(name, "kernel32.dll") || SameModuleName(name, "kernel32")) return BuiltInModuleHandle();
  if (SameModuleName(name, "ntdll.dll") || SameModuleName(name, "ntdll")) return NativeModuleHandle();
  if (name.empty()) return std::nullopt;
  // Only a module already loaded; the reference RTLD_NOLOAD takes is given back at once, as
  // GetModuleHandleA takes none.
  void* module = ::dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (module == nullptr) return std::nullopt;
  ::dlclose(module);
  const Handle handle = reinterpret_cast<Handle>(module);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_looked[handle] = name;
  return handle;
}

std::optional<Handle> LinuxLibraries::GetProcAddress(Handle module, const std::string& name) {
  if (module == BuiltInModuleHandle()) {
    for (std::size_t i = 0; i < kBuiltInEntryCount; ++i) {
      if (name == kBuiltInEntries[i]) return BuiltInEntryHandle(i);
    }
    return std::nullopt;
  }
  if (module == NativeModuleHandle()) {
    for (std::size_t i = 0; i < kNativeEntryCount; ++i) {
      if (name == kNativeEntries[i]) return NativeEntryHandle(i);
    }
    return std::nullopt;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  void* entry = nullptr;
  if (m_loaded.count(module) != 0) {
    entry = ::dlsym(reinterpret_cast<void*>(module), name.c_str());  // held open by this backend
  } else if (const auto looked = m_looked.find(module); looked != m_looked.end()) {
    // A module found by name holds no reference of ours: look it up again, so that one
    // unloaded since is never touched.
    void* again = ::dlopen(looked->second.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (again == reinterpret_cast<void*>(module)) entry = ::dlsym(again, name.c_str());
    if (again != nullptr) ::dlclose(again);
    if (again != reinterpret_cast<void*>(module)) m_looked.erase(looked);
  }
  if (entry == nullptr) return std::nullopt;
  return reinterpret_cast<Handle>(entry);
}

void LinuxLibraries::FreeLibrary(Handle module) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto loaded = m_loaded.find(module);
    if (loaded == m_loaded.end()) return;  // not opened here (or the built-in module): nothing to close
    if (--loaded->second == 0) m_loaded.erase(loaded);
  }
  ::dlclose(reinterpret_cast<void*>(module));
}

void LinuxLibraries::CallBufferEntry(Handle entry, char* buffer) {
  if (entry == kNoHandle || IsBuiltInEntry(entry)) return;  // built-in entries take no buffer
  using BufferEntry = void (*)(char*);
  const auto function = reinterpret_cast<BufferEntry>(entry);
  function(buffer);
}

std::optional<std::string> LinuxLibraries::LibraryDirectory() { return OwnLibraryFile().directory; }

namespace {

std::optional<std::string> ReadHostExecutableDirectory() {
  const auto executable = ReadTreeLink("/proc/self/exe");
  if (!executable || executable->empty() || (*executable)[0] != '/') return std::nullopt;
  return DirectoryWithSeparator(*executable);
}

}  // namespace

std::optional<std::string> LinuxLibraries::HostExecutableDirectory() {
  // The program a process runs does not change while it runs: on the real tree it is learned
  // at the first question (a fixture tree names a program of its own).
  if (FileTreeRoot() != "/") return ReadHostExecutableDirectory();
  static const std::optional<std::string> kDirectory = ReadHostExecutableDirectory();
  return kDirectory;
}

std::string LinuxLibraries::LibraryFileName(const std::string& stem) { return "lib" + stem + ".so"; }

DynamicLibraries& LibrariesArea() {
  static LinuxLibraries libraries;
  return libraries;
}

}  // namespace vornel::platform::linux_backend
