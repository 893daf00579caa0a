// Dynamic libraries of the simulated machine. The system libraries are
// loaded in every process and export what the library looks up; the companion library exists
// only where the machine puts it, and only a load of that path (or of its bare name, when it
// lies in the host's own directory, which Windows searches first) finds it.
#include <cstring>
#include <set>

#include "platform/sim/backend.h"
#include "platform/sim/reader_support.h"
#include "platform/sim/sim_state.h"

namespace vornel::sim::detail {
namespace {

// Plays the Windows loader for a fixed table of system modules and one companion library. A name
// is resolved to a canonical module name, ModuleHandle turns that into a handle, GetProcAddress
// turns the handle and an export name into a procedure handle, and CallBufferEntry runs the
// companion's entry by copying a prepared answer. State holds the handles, load counts and
// procedure handles, and the methods that use it lock its mutex and emit a trace line.
// LoadLibraryA and FreeLibrary must be paired, because the count decides whether a release is
// balanced.
constexpr char kCompanionFile[] = "Ostrevi.dll";
// The one name the companion can export. Exports compares it exactly, unlike file names, which go
// through SameName.
constexpr char kCompanionEntry[] = "Ostrevi";
// CallBufferEntry is given no size, so its caller must supply a buffer of at least this many
// bytes.
constexpr std::size_t kAnswerBufferSize = 4000;

// `name` has to end in a four-character extension such as ".dll", since FindSystemModule cuts off
// that many characters to get the bare stem.
struct SystemModule {
  const char* name;
  std::set<std::string> exports;
};

const std::vector<SystemModule>& SystemModules() {
  // Built once and never changed, so the pointers FindSystemModule returns into it stay valid.
  static const std::vector<SystemModule> modules = {
      {"kernel32.dll",
       {"GetNativeSystemInfo", "GetSystemInfo", "GetVersionExA", "GetSystemDirectoryA", "GetLogicalDriveStringsA",
        "GetDriveTypeA", "GetVolumeInformationA", "GetDiskFreeSpaceExA", "GetComputerNameA", "GetCurrentProcessId",
        "IsDBCSLeadByte", "LoadLibraryA", "LoadLibraryExA", "GetModuleHandleA", "GetModuleHandleExA",
        "GetModuleFileNameA", "GetProcAddress", "FreeLibrary", "FindResourceA", "LoadResource", "SizeofResource",
        "LockResource", "CreateFileA", "DeviceIoControl", "CloseHandle"}},
      {"ntdll.dll",
       {"ZwOpenSection", "ZwMapViewOfSection", "ZwUnmapViewOfSection", "RtlInitUnicodeString", "NtOpenSection",
        "NtMapViewOfSection", "NtUnmapViewOfSection", "NtClose"}},
      {"iphlpapi.dll", {"GetAdaptersInfo", "GetAdaptersAddresses", "GetTcpTable", "GetExtendedTcpTable"}},
      {"ole32.dll",
       {"CoInitialize", "CoInitializeEx", "CoUninitialize", "CoCreateGuid", "CoInitializeSecurity", "CoCreateInstance",
        "CoSetProxyBlanket"}},
      {"oleaut32.dll", {"SysAllocString", "SysFreeString", "VariantInit", "VariantClear", "SafeArrayGetLBound",
                        "SafeArrayGetUBound", "SafeArrayGetElement"}},
      {"ws2_32.dll", {"WSAStartup", "WSACleanup", "gethostname", "gethostbyname", "inet_ntoa"}},
  };
  return modules;
}

// The system module a name or path stands for: a bare name (".dll" may be left out) or the
// name inside the system directory.
const SystemModule* FindSystemModule(const Machine& machine, const std::string& name, bool bareOnly) {
  std::string file = name;
  if (!bareOnly && machine.systemDirectory) {
    const std::string prefix = *machine.systemDirectory + "\\";
    // The prefix includes the backslash, and the name must be longer than it, so the directory
    // alone is not reduced to an empty file name.
    if (file.size() > prefix.size() && reader::SameName(file.substr(0, prefix.size()), prefix)) file = file.substr(prefix.size());
  }
  // A separator still present means some other directory, or a full path when only bare names are
  // allowed, and neither is a system module.
  if (file.find('\\') != std::string::npos || file.find('/') != std::string::npos) return nullptr;
  for (const SystemModule& module : SystemModules()) {
    // For "ws2_32.dll" the length is 10, so the stem is the first 6 characters, "ws2_32".
    const std::string stem(module.name, std::strlen(module.name) - 4);
    if (reader::SameName(file, module.name) || reader::SameName(file, stem)) return &module;
  }
  return nullptr;
}

std::string CompanionPath(const Machine& machine) {
  // The plugin's own directory wins over the library directory, and with neither the path is
  // empty. The file name is appended without a separator, so the directory text has to end with
  // one. The result is also the canonical name under which the companion's handle is stored.
  const auto& directory = machine.plugin.directory ? machine.plugin.directory : machine.libraryDirectory;
  return directory ? *directory + kCompanionFile : std::string();
}

// Whether `name` as passed to LoadLibraryA finds the companion.
bool FindsCompanion(const Machine& machine, const std::string& name) {
  if (!machine.plugin.present) return false;
  const std::string path = CompanionPath(machine);
  if (!path.empty() && reader::SameName(name, path)) return true;
  // A bare name is searched for in the host's directory first.
  const bool bare = reader::SameName(name, kCompanionFile) || reader::SameName(name, "Ostrevi");
  // A bare name works only if the companion's full path is the one in the host's directory. A
  // companion placed elsewhere is found by its full path alone.
  return bare && machine.hostDirectory && reader::SameName(path, *machine.hostDirectory + kCompanionFile);
}

// Gives one handle per canonical name, so loading a library twice returns the same value, as
// Windows does. FreeLibrary leaves the map entry in place, so a later load gets that handle again.
// The caller must hold the State mutex.
platform::Handle ModuleHandle(State& s, const std::string& canonical) {
  const auto found = s.modules.find(canonical);
  if (found != s.modules.end()) return found->second;
  HandleEntry entry;
  entry.kind = HandleKind::Module;
  entry.name = canonical;
  const platform::Handle handle = s.AddHandle(entry);
  s.modules[canonical] = handle;
  return handle;
}

bool Exports(const Machine& machine, const std::string& module, const std::string& name) {
  // `module` must be the canonical name kept in the handle entry, because it is compared byte for
  // byte here and in the loop below.
  if (module == CompanionPath(machine)) return machine.plugin.entry && name == kCompanionEntry;
  for (const SystemModule& system : SystemModules()) {
    if (module != system.name || system.exports.count(name) == 0) continue;
    // These three names are in the table, but the machine decides whether they can be found, so
    // that a system without them can be simulated.
    if (name == "GetNativeSystemInfo") return machine.nativeSystemInfo;
    if (name == "GetAdaptersAddresses") return machine.adaptersAddresses.available;
    if (name == "GetExtendedTcpTable") return machine.tcp.extendedAvailable;
    return true;
  }
  return false;
}

class SimLibraries : public platform::DynamicLibraries {
 public:
  std::optional<platform::Handle> LoadLibraryA(const std::string& path) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::optional<platform::Handle> handle;
    // The order settles the result: a refusal comes before any lookup, and a system module is
    // preferred to the companion.
    if (s.BeginOperation()) {
      // Refused: nothing loads.
    } else if (const SystemModule* module = FindSystemModule(s.machine, path, false)) {
      handle = ModuleHandle(s, module->name);
    } else if (FindsCompanion(s.machine, path)) {
      handle = ModuleHandle(s, CompanionPath(s.machine));
    }
    // Every successful load adds one, even for a handle already known, and each needs its own
    // FreeLibrary.
    if (handle) ++s.loadCounts[*handle];
    TraceLine line("LoadLibraryA");
    line.Text("name", path).Bool("ok", handle.has_value());
    s.Emit(line);
    if (handle) s.Acquired(Held::Library);
    return handle;
  }

  std::optional<platform::Handle> GetModuleHandleA(const std::string& name) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::optional<platform::Handle> handle;
    if (s.BeginOperation()) {
      // Refused: not found.
    } else if (const SystemModule* module = FindSystemModule(s.machine, name, true)) {
      handle = ModuleHandle(s, module->name);
    } else if (FindsCompanion(s.machine, name)) {
      // Reads the map directly, since ModuleHandle would create a handle for a companion that was
      // never loaded. The query adds no load, so its result must not be passed to FreeLibrary.
      const auto found = s.modules.find(CompanionPath(s.machine));
      if (found != s.modules.end() && s.loadCounts[found->second] > 0) handle = found->second;
    }
    TraceLine line("GetModuleHandleA");
    line.Text("name", name).Bool("ok", handle.has_value());
    s.Emit(line);
    return handle;
  }

  std::optional<platform::Handle> GetProcAddress(platform::Handle module, const std::string& name) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::optional<platform::Handle> proc;
    const HandleEntry* entry = s.FindHandle(module, HandleKind::Module);
    const bool injected = s.BeginOperation();
    if (!injected && entry != nullptr && Exports(s.machine, entry->name, name)) {
      // Keyed by module handle and name, so asking again gives the same procedure handle and adds
      // no new entry.
      const auto key = std::make_pair(module, name);
      const auto found = s.procs.find(key);
      if (found != s.procs.end()) {
        proc = found->second;
      } else {
        HandleEntry procEntry;
        procEntry.kind = HandleKind::Proc;
        procEntry.name = name;
        // CallBufferEntry compares this name with the companion's path to decide whether the entry
        // may be called.
        procEntry.module = entry->name;
        proc = s.AddHandle(procEntry);
        s.procs[key] = *proc;
      }
    }
    TraceLine line("GetProcAddress");
    line.Text("module", entry ? entry->name : std::string("unknown")).Text("name", name).Bool("ok", proc.has_value());
    s.Emit(line);
    return proc;
  }

  void FreeLibrary(platform::Handle module) noexcept override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.BeginInfallible();
    TraceLine line("FreeLibrary");
    const HandleEntry* entry = s.FindHandle(module, HandleKind::Module);
    if (entry != nullptr) {
      line.Text("name", entry->name);
    } else {
      line.Text("name", "unknown");
    }
    auto count = s.loadCounts.find(module);
    // After two loads the first two releases are balanced, and a third finds no count and is
    // traced as unbalanced. An unknown handle takes the same path.
    const bool loaded = count != s.loadCounts.end() && count->second > 0;
    if (loaded) {
      if (--count->second == 0) s.loadCounts.erase(count);
    } else {
      line.Bool("unbalanced", true);
    }
    s.Released(Held::Library, loaded);
    s.Emit(line);
  }

  void CallBufferEntry(platform::Handle entry, char* buffer) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.BeginInfallible();
    TraceLine line("CallEntry");
    const HandleEntry* proc = s.FindHandle(entry, HandleKind::Proc);
    const std::string companion = CompanionPath(s.machine);
    bool called = false;
    // Only an entry from the companion is run, and only with a buffer. A call that does not go
    // through leaves the buffer untouched and is traced with called=false.
    if (proc != nullptr && proc->module == companion && buffer != nullptr) {
      const auto module = s.modules.find(companion);
      called = module != s.modules.end() && s.loadCounts.count(module->second) != 0;
    }
    line.Text("module", proc ? proc->module : std::string("unknown")).Text("name", proc ? proc->name : std::string());
    if (called) {
      const Bytes& answer = s.machine.plugin.answer;
      // A longer answer is cut to the buffer: 5000 bytes become 4000.
      const std::size_t count = answer.size() < kAnswerBufferSize ? answer.size() : kAnswerBufferSize;
      if (count != 0) std::memcpy(buffer, answer.data(), count);
      // The terminator is written only if a byte is left for it. An answer of 3999 bytes gets one
      // at index 3999, while one of 4000 gets none, so a reader of the buffer must bound its
      // search.
      if (s.machine.plugin.answerTerminated && count < kAnswerBufferSize) buffer[count] = '\0';
      line.Number("written", static_cast<std::int64_t>(count));
    } else {
      line.Bool("called", false);
    }
    s.Emit(line);
  }

  std::optional<std::string> LibraryDirectory() override {
    // The lambda captures nothing, which lets it convert to the plain function pointer that
    // Directory takes.
    return Directory("library", [](const Machine& m) { return m.libraryDirectory; });
  }

  std::optional<std::string> HostExecutableDirectory() override {
    return Directory("host", [](const Machine& m) { return m.hostDirectory; });
  }

  // Depends on the stem alone, so it needs no lock and leaves no trace line.
  std::string LibraryFileName(const std::string& stem) override { return stem + ".dll"; }

 private:
  static std::optional<std::string> Directory(const char* which, std::optional<std::string> (*pick)(const Machine&)) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    const bool injected = s.BeginOperation();
    // `pick` is not called on a refusal. It runs with the mutex held, so it must only read the
    // machine and never lock the State again.
    std::optional<std::string> directory = injected ? std::nullopt : pick(s.machine);
    TraceLine line("GetModuleFileNameA");
    line.Text("module", which).Bool("ok", directory.has_value());
    if (directory) line.Text("directory", *directory);
    s.Emit(line);
    return directory;
  }
};

}  // namespace

platform::DynamicLibraries& LibrariesArea() {
  static SimLibraries libraries;
  return libraries;
}

}  // namespace vornel::sim::detail
