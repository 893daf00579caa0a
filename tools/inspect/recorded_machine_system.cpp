// Capture of the kernel services, the processor, COM, the libraries (the companion among
// them) and the host's resources.
#include "inspect/recorded_machine_state.h"

namespace vornel::inspect {
namespace {

constexpr platform::HResult kRpcEChangedMode = static_cast<platform::HResult>(0x80010106u);

CapturedVolume& Volume(CapturedMachine& m, const std::string& root) {
  for (auto& volume : m.volumes) {
    if (SameName(volume.root, root)) return volume;
  }
  m.volumes.push_back(CapturedVolume{});
  m.volumes.back().root = root;
  return m.volumes.back();
}

// "C:\\" of a path such as "C:", "C:\\" or "C:\\WINDOWS".
std::string RootOf(const std::string& path) { return path.size() >= 2 ? path.substr(0, 2) + "\\" : path; }

void TakeVolumeInformation(const Event& e, CapturedMachine& m) {
  CapturedVolume& volume = Volume(m, e.TextOf("root"));
  const auto* info = AnswerOf<std::optional<platform::VolumeInformation>>(e);
  if (!info || !*info) {
    if (!volume.info) volume.infoFailed = true;
    volume.failedRequests.emplace_back(static_cast<std::uint32_t>(e.NumberOf("labelSize")),
                                       static_cast<std::uint32_t>(e.NumberOf("fileSystemNameSize")));
    return;
  }
  volume.infoFailed = false;
  if (!volume.info) volume.info = **info;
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
void TakeApartment(const Event& e, CapturedMachine& m) {
  if (m.apartment) return;
  const bool sta = e.op == "CoInitialize" || (e.NumberOf("coinit") & platform::kCoinitApartmentThreaded) != 0;
  const platform::HResult hr = ResultOf(e, "hr");
  if (hr == platform::kSOk) {
    m.apartment = "none";
  } else if (hr == platform::kSFalse) {
    m.apartment = sta ? "sta" : "mta";
  } else if (hr == kRpcEChangedMode) {
    m.apartment = sta ? "mta" : "sta";
  }
}

void TakeModule(const Event& e, CaptureState& s) {
  const std::string name = e.TextOf("name");
  if (!ContainsName(name, "ostrevi")) return;
  CapturedMachine& m = s.m;
  m.pluginLooked = true;
  if (!e.BoolOf("ok")) return;
  m.pluginPresent = true;
  s.companionModules.insert(static_cast<std::uint64_t>(e.NumberOf("module")));
  // Found in the host's directory when the library's own was tried first.
  if (m.libraryDirectory.value && name.rfind(*m.libraryDirectory.value, 0) != 0) m.pluginInHostDirectory = true;
}

void TakeProc(const Event& e, CaptureState& s) {
  CapturedMachine& m = s.m;
  const std::string name = e.TextOf("name");
  if (name == "GetNativeSystemInfo") m.nativeSystemInfo = e.BoolOf("ok");
  if (e.TextOf("module") == "iphlpapi.dll") {
    if (name == "GetAdaptersAddresses") m.adaptersAddressesAvailable = e.BoolOf("ok");
    if (name == "GetExtendedTcpTable") m.extendedTcpAvailable = e.BoolOf("ok");
  }
  if (s.companionModules.count(static_cast<std::uint64_t>(e.NumberOf("module"))) == 0) return;
  m.pluginEntry = m.pluginEntry || e.BoolOf("ok");
  if (e.BoolOf("ok")) s.companionProcs.insert(static_cast<std::uint64_t>(e.NumberOf("proc")));
}

}  // namespace

// A volume whose information some calls gave and others refused: the call fails, as on
// Windows, when a text asked for does not fit its buffer, so a refused call tells that a text
// not seen is at least that long. The file-system name is not shorter than the longest size it
// failed alone; the label is not shorter than the longest size of a call that failed although
// the name fitted. Texts never seen are written as that many '?', which gives every call of
// the replay the answer it had here.
void FinishVolumes(CaptureState& s) {
  for (CapturedVolume& volume : s.m.volumes) {
    if (!volume.info) continue;
    if (!volume.fileSystemKnown) {
      std::uint32_t longest = 0;
      for (const auto& [labelSize, nameSize] : volume.failedRequests) {
        if (labelSize == 0 && nameSize > longest) longest = nameSize;
      }
      if (longest > 0) {
        volume.info->fileSystemName.assign(longest, '?');
        volume.fileSystemKnown = true;
      }
    }
    if (!volume.labelKnown) {
      const std::size_t name = volume.fileSystemKnown ? volume.info->fileSystemName.size() : 0;
      std::uint32_t longest = 0;
      for (const auto& [labelSize, nameSize] : volume.failedRequests) {
        if (labelSize > longest && (nameSize == 0 || name + 1 <= nameSize)) longest = labelSize;
      }
      if (longest > 0) {
        volume.info->label.assign(longest, '?');
        volume.labelKnown = true;
      }
    }
  }
}

bool TakeSystemEvent(const Event& e, CaptureState& s) {
  CapturedMachine& m = s.m;
  const std::string& op = e.op;
  if (op == "GetVersionExA") {
    const auto* version = AnswerOf<std::optional<platform::OsVersion>>(e);
    m.platform.Set(version && *version ? std::optional<std::uint32_t>((*version)->platformId) : std::nullopt);
  } else if (op == "GetSystemDirectoryA") {
    m.systemDirectory.Set(e.BoolOf("ok") ? std::optional<std::string>(e.TextOf("path")) : std::nullopt);
  } else if (op == "GetLogicalDriveStringsA") {
    m.drivesListed = true;
    if (const auto* roots = AnswerOf<std::vector<std::string>>(e)) {
      for (const auto& root : *roots) Volume(m, root);
    }
  } else if (op == "GetDriveTypeA") {
    Volume(m, e.TextOf("root")).type = static_cast<std::uint32_t>(e.NumberOf("result"));
  } else if (op == "GetVolumeInformationA") {
    TakeVolumeInformation(e, m);
  } else if (op == "GetDiskFreeSpaceExA") {
    CapturedVolume& volume = Volume(m, RootOf(e.TextOf("root")));
    if (e.BoolOf("ok")) {
      volume.totalBytes = static_cast<std::uint64_t>(e.NumberOf("totalBytes"));
    } else if (!volume.totalBytes) {
      volume.freeSpaceFailed = true;
    }
  } else if (op == "GetComputerNameA") {
    m.computerName.Set(e.BoolOf("ok") ? std::optional<std::string>(e.TextOf("name")) : std::nullopt);
  } else if (op == "GetSystemInfo" || op == "GetNativeSystemInfo") {
    m.processors = static_cast<std::uint32_t>(e.NumberOf("processors"));
    m.pageSize = static_cast<std::uint32_t>(e.NumberOf("pageSize"));
  } else if (op == "GetCurrentProcessId") {
    m.processId = static_cast<std::uint32_t>(e.NumberOf("result"));
  } else if (op == "IsDBCSLeadByte") {
    if (e.BoolOf("result")) m.leadBytesSeen = true;
  } else if (op == "CPUID") {
    if (const auto* regs = AnswerOf<platform::CpuidRegisters>(e)) {
      m.cpuid[static_cast<std::uint32_t>(e.NumberOf("leaf"))] = {regs->eax, regs->ebx, regs->ecx, regs->edx};
    }
  } else if (op == "CoCreateGuid") {
    if (const auto* guid = AnswerOf<platform::GuidResult>(e)) {
      if (guid->hr >= 0) {
        m.guids.push_back(guid->guid);
      } else if (m.guids.empty()) {
        m.guidFails = guid->hr;
      }
    }
  } else if (op == "CoInitialize" || op == "CoInitializeEx") {
    TakeApartment(e, m);
  } else if (op == "LoadLibraryA" || op == "GetModuleHandleA") {
    TakeModule(e, s);
  } else if (op == "GetProcAddress") {
    TakeProc(e, s);
  } else if (op == "CallEntry") {
    if (s.companionProcs.count(static_cast<std::uint64_t>(e.NumberOf("proc"))) != 0) m.pluginAnswer = e.TextOf("answer");
  } else if (op == "GetModuleFileNameA") {
    auto& directory = e.TextOf("module") == "library" ? m.libraryDirectory : m.hostDirectory;
    directory.Set(e.BoolOf("ok") ? std::optional<std::string>(e.TextOf("directory")) : std::nullopt);
  } else if (op == "FindResourceA") {
    const auto* bytes = AnswerOf<std::optional<std::vector<std::uint8_t>>>(e);
    m.hostConfig.Set(bytes ? *bytes : std::nullopt);
  } else {
    return false;
  }
  return true;
}

}  // namespace vornel::inspect
