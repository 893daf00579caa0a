// The registry of the simulated machine: keys under HKEY_LOCAL_MACHINE opened by path (also
// relative to an opened key), values read with the buffer-size rules of RegQueryValueExA.
#include "platform/sim/backend.h"
#include "platform/sim/reader_support.h"
#include "platform/sim/sim_state.h"

namespace vornel::sim::detail {
namespace {

// Simulates opening, querying and closing registry keys over shared state. An open joins the
// parent's path with the requested one and stores the full path in a handle entry; queries and
// closes find the key again through that handle. The methods hold the state mutex throughout and
// emit one trace line, also on failure. Opens and queries may have a failure injected, reported as
// access denied.
constexpr std::uint32_t kErrorAccessDenied = 5;
constexpr std::uint32_t kErrorInvalidHandle = 6;
// KEY_READ and the two registry-view flags; anything else asks for more than a reader may.
constexpr std::uint32_t kReadableAccess = platform::kKeyRead | 0x0100 | 0x0200;

// The full path of `path` below `base`, or nullopt when the path is malformed (a leading
// backslash or an empty name between two backslashes); one trailing backslash is allowed.
std::optional<std::string> Join(const std::string& base, std::string path) {
  // Stripped before the other tests, so a lone backslash becomes the empty path. Below "SYSTEM",
  // "Setup\" gives "SYSTEM\Setup".
  if (!path.empty() && path.back() == '\\') path.pop_back();
  if (!path.empty() && (path.front() == '\\' || path.find("\\\\") != std::string::npos)) return std::nullopt;
  // The two empty cases avoid a stray separator. An empty path names the base key itself.
  if (base.empty()) return path;
  if (path.empty()) return base;
  return base + "\\" + path;
}

const char* TypeName(std::uint32_t type) {
  switch (type) {
    case platform::kRegSz: return "sz";
    case platform::kRegDword: return "dword";
    case platform::kRegBinary: return "bin";
    default: return "none";
  }
}

class SimRegistry : public platform::Registry {
 public:
  // Returns a handle only on success; the reason for a failure appears in the trace alone.
  std::optional<platform::Handle> RegOpenKeyExA(platform::Handle parent, const std::string& path,
                                                std::uint32_t access) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    const bool injected = s.BeginOperation();
    std::uint32_t error = injected ? kErrorAccessDenied : platform::kErrorSuccess;
    std::optional<platform::Handle> handle;
    std::string parentName = "HKEY_LOCAL_MACHINE";
    std::string base;
    // The predefined root has no handle entry, so it skips the lookup and keeps the empty base.
    if (parent != platform::kLocalMachineKey) {
      const HandleEntry* entry = s.FindHandle(parent, HandleKind::RegistryKey);
      if (entry == nullptr) {
        // Replaces an injected error too, so a bad parent handle is what the trace shows.
        error = kErrorInvalidHandle;
        parentName = Hex32(static_cast<std::uint32_t>(parent));
      } else {
        base = entry->name;
        parentName = base.empty() ? parentName : "HKEY_LOCAL_MACHINE\\" + base;
      }
    }
    std::optional<std::string> full;
    if (error == platform::kErrorSuccess) {
      full = Join(base, path);
      // The empty full path is the root and opens without a lookup. Other paths are upper-cased
      // first, so the map must hold its keys in upper case.
      if (!full || (!full->empty() && s.registryKeys.count(reader::UpperAscii(*full)) == 0)) {
        error = platform::kErrorFileNotFound;
      } else if ((access & ~kReadableAccess) != 0) {
        error = kErrorAccessDenied;
      }
    }
    if (error == platform::kErrorSuccess) {
      HandleEntry entry;
      entry.kind = HandleKind::RegistryKey;
      // Keeps the caller's spelling for the trace; case is folded again when the key is queried.
      entry.name = *full;
      handle = s.AddHandle(entry);
    }
    TraceLine line("RegOpenKeyExA");
    line.Text("parent", parentName).Text("path", path).Number("access", access).Bool("ok", handle.has_value());
    if (!handle) line.Number("error", error);
    s.Emit(line);
    if (handle) s.Acquired(Held::Key);
    return handle;
  }

  platform::RegistryValue RegQueryValueExA(platform::Handle key, const std::string& valueName,
                                           std::uint32_t bufferSize) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    const bool injected = s.BeginOperation();
    platform::RegistryValue result;
    const HandleEntry* entry = key == platform::kLocalMachineKey ? nullptr : s.FindHandle(key, HandleKind::RegistryKey);
    const RegistryValueModel* value = nullptr;
    if (injected) {
      result.status = kErrorAccessDenied;
    } else if (key == platform::kLocalMachineKey || entry != nullptr) {
      // The root's own values are looked up under the empty path.
      const std::string path = entry ? reader::UpperAscii(entry->name) : std::string();
      const auto found = s.registryKeys.find(path);
      if (found != s.registryKeys.end() && found->second != nullptr) {
        for (const auto& [name, v] : found->second->values) {
          // The search continues after a match, so among names differing only in case the last one
          // counts.
          if (reader::SameName(name, valueName)) value = &v;
        }
      }
      // Provisional: it stands when no value matches and is overwritten below otherwise.
      result.status = platform::kErrorFileNotFound;
    } else {
      result.status = kErrorInvalidHandle;
    }
    if (value != nullptr) {
      result.type = value->type;
      // Type and size are set before the buffer test, so a caller can learn the size and ask
      // again. For a 10-byte value, a buffer of 4 gives kErrorMoreData with dataSize 10; a buffer
      // of 10 gets the data.
      result.dataSize = static_cast<std::uint32_t>(value->data.size());
      if (bufferSize < result.dataSize) {
        // As Windows: ERROR_MORE_DATA with the size the value needs, nothing written.
        result.status = platform::kErrorMoreData;
      } else {
        result.status = platform::kErrorSuccess;
        result.data = value->data;
      }
    }
    TraceLine line("RegQueryValueExA");
    line.Text("value", valueName).Number("size", bufferSize).Bool("ok", result.status == platform::kErrorSuccess);
    line.Number("status", result.status);
    if (value != nullptr) line.Text("type", TypeName(result.type)).Number("dataSize", result.dataSize);
    if (result.status == platform::kErrorSuccess) line.HexBytes("data", result.data);
    s.Emit(line);
    return result;
  }

  void RegCloseKey(platform::Handle key) noexcept override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.BeginInfallible();
    TraceLine line("RegCloseKey");
    // Closing the root removes no handle and is not counted as a release.
    if (key == platform::kLocalMachineKey) {
      line.Text("path", "HKEY_LOCAL_MACHINE");
    } else if (const HandleEntry* entry = s.FindHandle(key, HandleKind::RegistryKey)) {
      // The name is traced before the erase, because the entry goes away with its handle.
      line.Text("path", entry->name);
      s.handles.erase(key);
      s.Released(Held::Key, true);
    } else {
      line.Hex("handle", static_cast<std::uint32_t>(key)).Number("error", kErrorInvalidHandle);
      // Reached for an unknown or already closed handle. The method returns nothing, so the error
      // shows only in the trace and the failed release.
      s.Released(Held::Key, false);
    }
    s.Emit(line);
  }
};

}  // namespace

// Created at the first call and shared afterwards. The object has no fields; open keys live in the
// common state.
platform::Registry& RegistryArea() {
  static SimRegistry registry;
  return registry;
}

}  // namespace vornel::sim::detail
