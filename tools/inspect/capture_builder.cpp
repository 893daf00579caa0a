// From the recorded operations to a captured machine: every answer the library was given,
// filed under the machine-file field that gives the same answer back. Handles the backend
// handed out are followed to what they stand for (a key path, a query, a device).
#include "inspect/capture_builder.h"

#include <algorithm>
#include <any>
#include <set>
#include <tuple>

namespace vornel::inspect {
namespace {

using platform::recording::Event;

constexpr std::uint32_t kSmartGetVersion = 0x00074080;
constexpr std::uint32_t kSmartReceiveDriveData = 0x0007C088;
constexpr std::uint32_t kScsiMiniport = 0x0004D008;
constexpr std::uint32_t kStorageQueryProperty = 0x002D1400;
constexpr platform::HResult kRpcEChangedMode = static_cast<platform::HResult>(0x80010106u);

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only A to Z are folded, so "c:\" and "C:\" are one name whatever the locale, while bytes above
// 127 must match exactly.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Only the text is lowered, so the part must already be lower case; a capital in it could never
// match.
bool ContainsName(const std::string& text, const std::string& part) {
  std::string lower;
  for (char c : text) lower += LowerAscii(c);
  return lower.find(part) != std::string::npos;
}

// A signed result (HRESULT, NTSTATUS) filed as its unsigned spelling.
std::int32_t ResultOf(const Event& event, const char* field) {
  // The step through the unsigned type keeps the bit pattern: a recorded 2147549446 (0x80010106)
  // becomes -2147417850, so tests such as hr < 0 and comparisons with the signed constants work.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(event.NumberOf(field)));
}

// The pointer form of any_cast gives null when the event holds no answer or one of another type,
// so callers must test it. T has to be the exact stored type: an optional of a struct and the bare
// struct do not match each other.
template <typename T>
const T* AnswerOf(const Event& event) {
  return std::any_cast<T>(&event.answer);
}

// Reads up to 256 little-endian words, so the bytes 0x34 0x12 become 0x1234. A short answer leaves
// the rest zero and an odd last byte is dropped: 20 bytes read from offset 16 fill two words and
// leave 254 at zero.
std::array<std::uint16_t, 256> Words(const Bytes& bytes, std::size_t offset) {
  std::array<std::uint16_t, 256> words{};
  for (std::size_t i = 0; i < 256 && offset + 2 * i + 1 < bytes.size(); ++i) {
    words[i] = static_cast<std::uint16_t>(bytes[offset + 2 * i] | (bytes[offset + 2 * i + 1] << 8));
  }
  return words;
}

// Replays the events in call order into one CapturedMachine. Later events name handles that
// earlier ones returned, so the maps at the end of the class carry each handle to its key path,
// query, object or device. Calls repeat within a recording, and each field has its own rule for
// that: often the first success stands, sometimes the latest answer does.
class Builder {
 public:
  CapturedMachine Build(const std::vector<Event>& events) {
    for (const Event& event : events) Take(event);
    // An attempt may still be open when the recording ends, and the adapter results can be judged
    // only after the whole pass. Both steps must come before m is moved out, because the deferred
    // results point into its tables.
    FinishConnection();
    FinishAdapters();
    return std::move(m);
  }

 private:
  // Positions rather than pointers, because both the query list and each object list grow while
  // events are read, and growth would leave pointers dangling.
  struct WmiObjectRef {
    std::size_t query;
    std::size_t object;
  };

  // Finds the volume by root or appends an empty one, so volumes keep the order in which they were
  // first seen. The reference holds only until the next call that appends a volume.
  CapturedVolume& Volume(const std::string& root) {
    for (auto& volume : m.volumes) {
      if (SameName(volume.root, root)) return volume;
    }
    m.volumes.push_back(CapturedVolume{});
    m.volumes.back().root = root;
    return m.volumes.back();
  }

  // Same find-or-append rule as Volume. The spelling of the first open is the one kept.
  CapturedRegistryKey& Key(const std::string& path) {
    for (auto& key : m.registry) {
      if (SameName(key.path, path)) return key;
    }
    m.registry.push_back(CapturedRegistryKey{path, {}});
    return m.registry.back();
  }

  CapturedDevice& Device(const std::string& name) {
    for (auto& device : m.devices) {
      if (SameName(device.name, name)) return device;
    }
    m.devices.push_back(CapturedDevice{});
    m.devices.back().name = name;
    return m.devices.back();
  }

  CapturedWmiQuery* Query(std::uint64_t enumerator) {
    const auto found = m_enumerators.find(enumerator);
    return found == m_enumerators.end() ? nullptr : &m.wmi.queries[found->second].second;
  }

  // Dispatches on the recorded operation name; an operation without a branch leaves the machine
  // unchanged. Order matters, since handles must be registered by the call that returned them
  // before the calls that use them arrive.
  void Take(const Event& e) {
    const std::string& op = e.op;
    if (op == "GetVersionExA") {
      const auto* version = AnswerOf<std::optional<platform::OsVersion>>(e);
      // Seen::Set keeps the first answer but lets a later success replace an earlier failure. The
      // other fields filled through Set follow the same rule.
      m.platform.Set(version && *version ? std::optional<std::uint32_t>((*version)->platformId) : std::nullopt);
    } else if (op == "GetSystemDirectoryA") {
      m.systemDirectory.Set(e.BoolOf("ok") ? std::optional<std::string>(e.TextOf("path")) : std::nullopt);
    } else if (op == "GetLogicalDriveStringsA") {
      m.drivesListed = true;
      if (const auto* roots = AnswerOf<std::vector<std::string>>(e)) {
        // The call is made for its side effect: each listed root gets an entry even if nothing
        // else is ever asked about it.
        for (const auto& root : *roots) Volume(root);
      }
    } else if (op == "GetDriveTypeA") {
      Volume(e.TextOf("root")).type = static_cast<std::uint32_t>(e.NumberOf("result"));
    } else if (op == "GetVolumeInformationA") {
      TakeVolumeInformation(e);
    } else if (op == "GetDiskFreeSpaceExA") {
      // The call takes any directory, so the path is cut to its root first; "C:" and "C:\WINDOWS"
      // both land on the volume "C:\".
      CapturedVolume& volume = Volume(RootOf(e.TextOf("root")));
      if (e.BoolOf("ok")) {
        volume.totalBytes = static_cast<std::uint64_t>(e.NumberOf("totalBytes"));
      } else if (!volume.totalBytes) {
        volume.freeSpaceFailed = true;
      }
    } else if (op == "GetComputerNameA") {
      m.computerName.Set(e.BoolOf("ok") ? std::optional<std::string>(e.TextOf("name")) : std::nullopt);
    } else if (op == "GetSystemInfo" || op == "GetNativeSystemInfo") {
      // Either call fills these fields, and the latest one stands.
      m.processors = static_cast<std::uint32_t>(e.NumberOf("processors"));
      m.pageSize = static_cast<std::uint32_t>(e.NumberOf("pageSize"));
    } else if (op == "GetCurrentProcessId") {
      m.processId = static_cast<std::uint32_t>(e.NumberOf("result"));
    } else if (op == "IsDBCSLeadByte") {
      // One lead byte is enough to set the flag; negative results never clear it.
      if (e.BoolOf("result")) m.leadBytesSeen = true;
    } else if (op == "CPUID") {
      if (const auto* regs = AnswerOf<platform::CpuidRegisters>(e)) {
        // Keyed by leaf alone, so asking for the same leaf again replaces its registers.
        m.cpuid[static_cast<std::uint32_t>(e.NumberOf("leaf"))] = {regs->eax, regs->ebx, regs->ecx, regs->edx};
      }
    } else if (op == "CoCreateGuid") {
      if (const auto* guid = AnswerOf<platform::GuidResult>(e)) {
        // Every GUID is kept in call order. A failure code is kept only while no GUID has been
        // produced yet.
        if (guid->hr >= 0) {
          m.guids.push_back(guid->guid);
        } else if (m.guids.empty()) {
          m.guidFails = guid->hr;
        }
      }
    } else if (op == "CoInitialize" || op == "CoInitializeEx") {
      TakeApartment(e);
    } else if (op == "RegOpenKeyExA") {
      TakeKeyOpen(e);
    } else if (op == "RegQueryValueExA") {
      TakeValue(e);
    } else if (op == "CoCreateInstance" || op == "ConnectServer" || op == "CoSetProxyBlanket") {
      TakeConnection(e);
    } else if (op == "ExecQuery") {
      TakeQuery(e);
    } else if (op == "Next") {
      TakeNext(e);
    } else if (op == "Get") {
      TakeProperty(e);
    } else if (op == "GetAdaptersInfo") {
      TakeAdapters(e, m.adaptersInfo, true);
    } else if (op == "GetAdaptersAddresses") {
      TakeAdapters(e, m.adaptersAddresses, false);
    } else if (op == "GetTcpTable" || op == "GetExtendedTcpTable") {
      TakeTcp(e);
    } else if (op == "WSAStartup") {
      m.socketsAsked = true;
      // The first success sticks; until then each new result replaces the failure before it.
      if (!m.socketStartup || !*m.socketStartup) m.socketStartup = e.BoolOf("ok");
    } else if (op == "gethostname") {
      m.socketsAsked = true;
      m.hostname.Set(e.BoolOf("ok") ? std::optional<std::string>(e.TextOf("name")) : std::nullopt);
    } else if (op == "gethostbyname") {
      m.socketsAsked = true;
      const auto* addresses = AnswerOf<std::optional<std::vector<std::uint32_t>>>(e);
      m.hostAddresses.Set(addresses ? *addresses : std::nullopt);
    } else if (op == "CreateFileA") {
      TakeOpen(e);
    } else if (op == "DeviceIoControl") {
      TakeControl(e);
    } else if (op == "ZwOpenSection") {
      m.physicalMemoryAsked = true;
      const platform::NtStatus status = ResultOf(e, "status");
      // A failed open counts only while no view has been mapped, since a mapped view shows that
      // the section could be opened.
      if (status < 0 && m.views.empty()) m.sectionFailure = status;
    } else if (op == "ZwMapViewOfSection") {
      const auto* view = AnswerOf<platform::ViewResult>(e);
      if (view && view->status >= 0) m.views.emplace_back(static_cast<std::uint64_t>(e.NumberOf("offset")), view->view);
    } else if (op == "LoadLibraryA" || op == "GetModuleHandleA") {
      TakeModule(e);
    } else if (op == "GetProcAddress") {
      TakeProc(e);
    } else if (op == "CallEntry") {
      // Only entries looked up in a companion module count, so TakeModule and then TakeProc must
      // already have seen the module and the entry. Calls through other entries are ignored.
      if (m_companionProcs.count(static_cast<std::uint64_t>(e.NumberOf("proc"))) != 0) m.pluginAnswer = e.TextOf("answer");
    } else if (op == "GetModuleFileNameA") {
      auto& directory = e.TextOf("module") == "library" ? m.libraryDirectory : m.hostDirectory;
      directory.Set(e.BoolOf("ok") ? std::optional<std::string>(e.TextOf("directory")) : std::nullopt);
    } else if (op == "FindResourceA") {
      const auto* bytes = AnswerOf<std::optional<std::vector<std::uint8_t>>>(e);
      m.hostConfig.Set(bytes ? *bytes : std::nullopt);
    }
  }

  // "C:\\" of a path such as "C:", "C:\\" or "C:\\WINDOWS".
  static std::string RootOf(const std::string& path) { return path.size() >= 2 ? path.substr(0, 2) + "\\" : path; }

  void TakeVolumeInformation(const Event& e) {
    CapturedVolume& volume = Volume(e.TextOf("root"));
    const auto* info = AnswerOf<std::optional<platform::VolumeInformation>>(e);
    if (!info || !*info) {
      // A failure is noted only while no call has succeeded, and a later success clears it.
      if (!volume.info) volume.infoFailed = true;
      return;
    }
    volume.infoFailed = false;
    if (!volume.info) volume.info = **info;
    // A call may pass size 0 for a string it does not want, so each string comes from the first
    // success that gave it a buffer. If the first call has labelSize 0 and the second 12, the
    // other details stay from the first call and the label comes from the second.
    if (e.NumberOf("labelSize") > 0 && !volume.labelKnown) {
      volume.info->label = (*info)->label;
      volume.labelKnown = true;
    }
    if (e.NumberOf("fileSystemNameSize") > 0 && !volume.fileSystemKnown) {
      volume.info->fileSystemName = (*info)->fileSystemName;
      volume.fileSystemKnown = true;
    }
  }

  // The thread's apartment before the library entered COM, told by the first entry's result.
  void TakeApartment(const Event& e) {
    // The first result that settles the question stands. A result matching none of the three cases
    // leaves the field empty, so a later entry may still decide.
    if (m.apartment) return;
    // CoInitialize takes no flags and always asks for a single-threaded apartment; CoInitializeEx
    // asks for one only when the flag is set.
    const bool sta = e.op == "CoInitialize" || (e.NumberOf("coinit") & platform::kCoinitApartmentThreaded) != 0;
    const platform::HResult hr = ResultOf(e, "hr");
    if (hr == platform::kSOk) {
      m.apartment = "none";
    } else if (hr == platform::kSFalse) {
      // S_FALSE means the thread was already in the kind of apartment asked for, and
      // RPC_E_CHANGED_MODE that it was in the other kind. So CoInitializeEx with coinit 0 that
      // answers RPC_E_CHANGED_MODE files "sta".
      m.apartment = sta ? "sta" : "mta";
    } else if (hr == kRpcEChangedMode) {
      m.apartment = sta ? "mta" : "sta";
    }
  }

  void TakeKeyOpen(const Event& e) {
    if (!e.BoolOf("ok")) return;
    const auto parent = static_cast<std::uint64_t>(e.NumberOf("parent"));
    std::string base;
    if (parent != platform::kLocalMachineKey) {
      const auto found = m_keys.find(parent);
      // A parent that is neither the local machine root nor a key opened under it has no path
      // here, so the open is dropped.
      if (found == m_keys.end()) return;
      base = found->second;
    }
    std::string path = e.TextOf("path");
    while (!path.empty() && path.back() == '\\') path.pop_back();
    // Joins the parent's path and the subkey without doubled or trailing backslashes: "HARDWARE"
    // and "DESCRIPTION\" give "HARDWARE\DESCRIPTION". An empty subkey reopens the parent, so the
    // new handle takes the parent's path.
    const std::string full = base.empty() ? path : path.empty() ? base : base + "\\" + path;
    // Overwriting is needed because a handle value can come back after a close and then stands for
    // another key.
    m_keys[static_cast<std::uint64_t>(e.NumberOf("key"))] = full;
    if (!full.empty()) Key(full);
  }

  void TakeValue(const Event& e) {
    const auto found = m_keys.find(static_cast<std::uint64_t>(e.NumberOf("key")));
    if (found == m_keys.end() || found->second.empty()) return;
    const auto* value = AnswerOf<platform::RegistryValue>(e);
    // Only these two results say something about a stored value, so a query for a missing one
    // leaves no entry.
    if (value == nullptr || (value->status != platform::kErrorSuccess && value->status != platform::kErrorMoreData)) return;
    CapturedRegistryKey& key = Key(found->second);
    const std::string name = e.TextOf("value");
    CapturedRegistryValue* stored = nullptr;
    for (auto& [valueName, v] : key.values) {
      if (SameName(valueName, name)) stored = &v;
    }
    if (stored == nullptr) {
      key.values.emplace_back(name, CapturedRegistryValue{});
      stored = &key.values.back().second;
    }
    // Data once known is final; a later query of the same value cannot change it.
    if (stored->dataKnown) return;
    stored->type = value->type;
    if (value->status == platform::kErrorSuccess) {
      stored->data = value->data;
      // Brings the data to the reported size, cutting it or filling it with zeros.
      stored->data.resize(value->dataSize, 0);
      stored->dataKnown = true;
    } else {
      // Only the type and size are known here. dataKnown stays false, so a later successful read
      // replaces the zeros.
      stored->data.assign(value->dataSize, 0);
    }
  }

  // One connection attempt runs CoCreateInstance, ConnectServer, CoSetProxyBlanket in turn
  // and stops at the first that fails.
  void TakeConnection(const Event& e) {
    m.wmi.asked = true;
    if (e.op == "CoCreateInstance") {
      // Closes an earlier attempt that never reached a result before the new one starts; with no
      // attempt open this does nothing.
      FinishConnection();
      m_attemptOpen = true;
      m_attemptStage = e.failed ? "CoCreateInstance" : "";
      if (e.failed) FinishConnection();
      return;
    }
    // Proxy blankets can also be set on objects outside a connection attempt, and those calls must
    // not change the result.
    if (!m_attemptOpen) return;
    if (e.op == "ConnectServer" && e.failed) {
      // A failed event whose hr is still a success code means that the call passed but gave no
      // services, which is filed apart from a refusal.
      m_attemptStage = ResultOf(e, "hr") >= 0 ? "NoServices" : "ConnectServer";
      FinishConnection();
    } else if (e.op == "CoSetProxyBlanket") {
      m_attemptStage = e.failed ? "CoSetProxyBlanket" : "ok";
      FinishConnection();
    }
  }

  void FinishConnection() {
    if (!m_attemptOpen) return;
    m_attemptOpen = false;
    // An attempt that was cut off between its steps proves nothing and leaves the last result in
    // place.
    if (m_attemptStage.empty()) return;
    if (m_attemptStage == "ConnectServer" && !m_connected) {
      ++m_connectServerFailures;
    }
    if (m_attemptStage == "ok") m_connected = true;
    m.wmi.connect = m_attemptStage;
    // Failures at ConnectServer before the first good connection.
    if (m_connected) {
      // Two failures at ConnectServer followed by a good attempt give "ok" and 2. If no attempt
      // ever succeeds the count stays 0 and connect alone tells the failure.
      m.wmi.connectFailuresFirst = m_connectServerFailures;
    }
  }

  void TakeQuery(const Event& e) {
    m.wmi.asked = true;
    const std::string text = e.TextOf("query");
    std::size_t index = m.wmi.queries.size();
    bool known = false;
    for (std::size_t i = 0; i < m.wmi.queries.size(); ++i) {
      // Query text is compared exactly, case included, unlike the names of volumes, keys and
      // properties.
      if (m.wmi.queries[i].first == text) {
        index = i;
        known = true;
      }
    }
    if (!known) m.wmi.queries.emplace_back(text, CapturedWmiQuery{});
    // Taken only after the possible append, which could move the list and break an earlier
    // reference.
    CapturedWmiQuery& query = m.wmi.queries[index].second;
    const platform::HResult hr = ResultOf(e, "hr");
    const auto enumerator = static_cast<std::uint64_t>(e.NumberOf("object"));
    if (known) {
      // Asked again in a later load: the first answer stands; follow the new enumerator only
      // to skip its objects.
      if (enumerator != platform::kNoHandle) m_enumerators[enumerator] = index, m_replayed.insert(enumerator);
      return;
    }
    if (hr < 0) {
      query.refuse = hr;
    } else if (enumerator == platform::kNoHandle) {
      query.noEnumerator = true;
    } else {
      m_enumerators[enumerator] = index;
    }
  }

  void TakeNext(const Event& e) {
    const auto enumerator = static_cast<std::uint64_t>(e.NumberOf("enumerator"));
    const auto found = m_enumerators.find(enumerator);
    if (found == m_enumerators.end() || m_replayed.count(enumerator) != 0) return;
    CapturedWmiQuery& query = m.wmi.queries[found->second].second;
    const platform::HResult hr = ResultOf(e, "hr");
    const auto object = static_cast<std::uint64_t>(e.NumberOf("object"));
    // Every result is kept, the failures and the end of the list included, so the sequence can be
    // played back in order.
    query.next.push_back(hr);
    if (hr == platform::kSOk && object != platform::kNoHandle) {
      query.objects.push_back(CapturedWmiObject{});
      m_objects[object] = WmiObjectRef{found->second, query.objects.size() - 1};
    } else if (hr != platform::kWbemSFalse) {
      query.unusualNext = true;
    }
  }

  void TakeProperty(const Event& e) {
    const auto found = m_objects.find(static_cast<std::uint64_t>(e.NumberOf("object")));
    const auto* result = AnswerOf<platform::WmiPropertyResult>(e);
    if (found == m_objects.end() || result == nullptr) return;
    CapturedWmiObject& object = m.wmi.queries[found->second.query].second.objects[found->second.object];
    const std::string name = e.TextOf("property");
    for (const auto& [known, value] : object.properties) {
      // The first read of a property stands.
      if (SameName(known, name)) return;
    }
    object.properties.emplace_back(name, *result);
    // Runs in step with properties: entry i of one belongs to entry i of the other, so both must
    // be appended together.
    object.cimTypeAsked.push_back(e.BoolOf("wantCimType"));
  }

  // The simulated table answers from the adapter count and the buffer size; a recorded
  // result that differs is forced (the first call's, or the one after an overflow).
  void TakeAdapterResult(const Event& e, CapturedAdapterTable& table, std::uint32_t result, std::size_t count) {
    // With two adapters 1280 bytes are needed: a buffer of 640 should overflow and one of 1280
    // should succeed. A success recorded with the 640-byte buffer therefore differs from the
    // expectation and is forced.
    const std::uint64_t needed = static_cast<std::uint64_t>(count) * 640;
    const auto size = static_cast<std::uint64_t>(e.NumberOf("size"));
    const std::uint32_t expected = count == 0 ? platform::kErrorNoData
                                   : size < needed ? platform::kErrorBufferOverflow
                                                   : platform::kErrorSuccess;
    // Kept per table, because calls for the two tables can alternate. The first use creates it as
    // false.
    bool& afterOverflow = m_afterOverflow[&table];
    if (result != expected) {
      auto& forced = afterOverflow ? table.secondResult : table.result;
      if (!forced) forced = result;
    }
    // Set from the recorded result, not the expected one, and only after it has been used for this
    // call.
    afterOverflow = result == platform::kErrorBufferOverflow;
  }

  void TakeAdapters(const Event& e, CapturedAdapterTable& table, bool info) {
    table.asked = true;
    if (info) {
      const auto* result = AnswerOf<platform::AdaptersInfoResult>(e);
      if (result == nullptr) return;
      if (result->result == platform::kErrorSuccess && table.infoAdapters.empty()) {
        table.infoAdapters = result->adapters;
      }
      // The result cannot be judged yet: a first call that overflows comes before the one that
      // brings the adapters, so the count is still unknown.
      m_adapterResults.emplace_back(&e, &table, result->result);
    } else {
      const auto* result = AnswerOf<platform::AdaptersAddressesResult>(e);
      if (result == nullptr) return;
      if (result->result == platform::kErrorSuccess && table.addressAdapters.empty()) {
        for (const auto& adapter : result->adapters) table.addressAdapters.emplace_back(adapter.operStatus, adapter.address);
      }
      m_adapterResults.emplace_back(&e, &table, result->result);
    }
  }

  // Once the adapter counts are known.
  void FinishAdapters() {
    // Runs in call order, which the overflow tracking in TakeAdapterResult depends on.
    for (const auto& [event, table, result] : m_adapterResults) {
      const std::size_t count = table == &m.adaptersInfo ? table->infoAdapters.size() : table->addressAdapters.size();
      TakeAdapterResult(*event, *table, result, count);
    }
  }

  void TakeTcp(const Event& e) {
    m.tcpAsked = true;
    const auto* result = AnswerOf<platform::TcpTableResult>(e);
    if (result == nullptr) return;
    auto& rows = e.op == "GetTcpTable" ? m.tcpRows : m.ownerRows;
    if (result->result == platform::kErrorSuccess) {
      // The first successful table stands. Too small a buffer is the usual sizing step and is not
      // a failure, so it leaves no trace.
      if (!rows) rows = result->rows;
    } else if (result->result != platform::kErrorInsufficientBuffer) {
      m.tcpFailure = result->result;
    }
  }

  void TakeOpen(const Event& e) {
    CapturedDevice& device = Device(e.TextOf("name"));
    // Access 0 is filed apart, since such an open can succeed where read and write are refused.
    // Any other access value counts as read-write.
    const bool none = e.NumberOf("access") == 0;
    if (e.BoolOf("ok")) {
      (none ? device.openedNoAccess : device.openedReadWrite) = true;
      // The handle leads to the device's name and not to its entry, because the list of devices
      // may still grow.
      m_devices[static_cast<std::uint64_t>(e.NumberOf("handle"))] = device.name;
    } else {
      (none ? device.refusedNoAccess : device.refusedReadWrite) = true;
    }
  }

  void TakeControl(const Event& e) {
    const auto found = m_devices.find(static_cast<std::uint64_t>(e.NumberOf("handle")));
    const auto* result = AnswerOf<platform::DeviceIoResult>(e);
    if (found == m_devices.end() || result == nullptr) return;
    CapturedDevice& device = Device(found->second);
    const std::string in = e.TextOf("in");
    const auto code = static_cast<std::uint32_t>(e.NumberOf("code"));
    if (code == kSmartGetVersion) {
      // A failed answer holds the place only until a success arrives, and the first success then
      // stays. The other control codes below follow the same rule.
      if (!device.smartVersion || !device.smartVersion->first) {
        device.smartVersion = std::make_pair(result->ok, result->output.size() > 3 ? result->output[3] : std::uint8_t{0});
      }
    } else if (code == kSmartReceiveDriveData) {
      // The cast is needed where char is signed: the byte would read as -95 there and never equal
      // 0xA1.
      const bool packet = in.size() > 10 && static_cast<std::uint8_t>(in[10]) == 0xA1;
      auto& identify = packet ? device.packetIdentify : device.identify;
      if (!identify || !identify->ok) identify = CapturedIdentify{result->ok, Words(result->output, 16)};
    } else if (code == kScsiMiniport) {
      const std::uint8_t target = in.size() > 40 ? static_cast<std::uint8_t>(in[40]) : 0;
      // The count is tested first because indexing a missing target would insert one, and a fresh
      // CapturedIdentify has ok set.
      if (device.targets.count(target) == 0 || !device.targets[target].ok) {
        device.targets[target] = CapturedIdentify{result->ok, Words(result->output, 44)};
      }
    } else if (code == kStorageQueryProperty) {
      if (!device.storageQuery || !device.storageQuery->first) {
        // Works on a copy and drops the zero bytes at its end, so the stored length does not
        // depend on how large the caller's buffer was. An answer of zeros alone becomes empty.
        Bytes bytes = result->output;
        while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
        device.storageQuery = std::make_pair(result->ok, bytes);
      }
    }
  }

  void TakeModule(const Event& e) {
    const std::string name = e.TextOf("name");
    const bool companion = ContainsName(name, "ostrevi");
    if (!companion) return;
    m.pluginLooked = true;
    if (e.BoolOf("ok")) {
      m.pluginPresent = true;
      m_companionModules.insert(static_cast<std::uint64_t>(e.NumberOf("module")));
      // Found in the host's directory when the library's own was tried first.
      if (m.libraryDirectory.value && name.rfind(*m.libraryDirectory.value, 0) != 0) m.pluginInHostDirectory = true;
    }
  }

  void TakeProc(const Event& e) {
    const auto module = static_cast<std::uint64_t>(e.NumberOf("module"));
    // These lookups tell which optional system functions the machine offers. They are noted before
    // the companion test below, which returns for every other module.
    if (e.TextOf("name") == "GetNativeSystemInfo") m.nativeSystemInfo = e.BoolOf("ok");
    if (e.TextOf("name") == "GetAdaptersAddresses" && e.TextOf("module") == "iphlpapi.dll") {
      m.adaptersAddressesAvailable = e.BoolOf("ok");
    }
    if (e.TextOf("name") == "GetExtendedTcpTable" && e.TextOf("module") == "iphlpapi.dll") {
      m.extendedTcpAvailable = e.BoolOf("ok");
    }
    if (m_companionModules.count(module) == 0) return;
    // Stays true once any lookup in a companion module has succeeded.
    m.pluginEntry = m.pluginEntry || e.BoolOf("ok");
    if (e.BoolOf("ok")) m_companionProcs.insert(static_cast<std::uint64_t>(e.NumberOf("proc")));
  }

  CapturedMachine m;
  // In this and the maps below the key is the handle value as recorded. The paths are relative to
  // the local machine root.
  std::map<std::uint64_t, std::string> m_keys;
  std::map<std::uint64_t, std::size_t> m_enumerators;
  std::set<std::uint64_t> m_replayed;
  std::map<std::uint64_t, WmiObjectRef> m_objects;
  std::map<std::uint64_t, std::string> m_devices;
  std::set<std::uint64_t> m_companionModules, m_companionProcs;
  std::map<const CapturedAdapterTable*, bool> m_afterOverflow;
  // Points at the caller's events and at the tables inside m, so both must stay in place until
  // FinishAdapters has run.
  std::vector<std::tuple<const Event*, CapturedAdapterTable*, std::uint32_t>> m_adapterResults;
  bool m_attemptOpen = false;
  // Empty while an attempt is under way; otherwise "ok" or the step that stopped it.
  std::string m_attemptStage;
  bool m_connected = false;
  std::uint32_t m_connectServerFailures = 0;
};

}  // namespace

// Each call needs a new Builder, because Build moves the machine out and resets none of the maps.
CapturedMachine BuildCapturedMachine(const std::vector<Event>& events) { return Builder().Build(events); }

}  // namespace vornel::inspect
