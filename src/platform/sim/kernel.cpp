// Kernel services of the simulated machine: version, system directory, drives and volumes,
// computer name, system information, process id, code page.
#include "platform/sim/backend.h"
#include "platform/sim/reader_support.h"
#include "platform/sim/sim_state.h"

namespace vornel::sim::detail {
namespace {

using platform::OsVersion;
using platform::SystemInfo;
using platform::VolumeInformation;
using platform::VolumeInformationRequest;

// Answers the kernel queries from the machine description held in the shared State. Every query
// locks the State mutex, announces itself with BeginOperation or BeginInfallible, works out its
// answer, emits one trace line and returns. When BeginOperation returns true the query must give
// its failure answer whatever the machine holds; queries begun with BeginInfallible have no such
// path. SimKernel has no fields of its own, so all calls see the same State. Volume queries find
// their drive by its root here, or through VolumeOfPath when they are given a longer path.
const VolumeModel* FindVolume(const Machine& machine, const std::string& root) {
  for (const VolumeModel& volume : machine.volumes) {
    if (reader::SameName(volume.root, root)) return &volume;
  }
  return nullptr;
}

// The volume a path lies on: "C:", "C:\\" or anything below "C:\\".
const VolumeModel* VolumeOfPath(const Machine& machine, const std::string& path) {
  // The drive letter is cut out and a backslash added, so "C:" and "C:\\temp" both look up "C:\\".
  // Forms such as "C:temp" are refused by the third character, and network paths by the missing
  // colon.
  if (path.size() < 2 || path[1] != ':') return nullptr;
  if (path.size() > 2 && path[2] != '\\') return nullptr;
  return FindVolume(machine, path.substr(0, 2) + "\\");
}

// A text fits a buffer of `size` bytes when its terminator fits too; 0 means "not asked".
bool Fits(const std::string& text, std::uint32_t size) { return size == 0 || text.size() + 1 <= size; }

class SimKernel : public platform::KernelServices {
 public:
  std::optional<OsVersion> GetVersionExA() override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    const bool injected = s.BeginOperation();
    std::optional<OsVersion> version;
    if (s.machine.platform && !injected) {
      version.emplace();
      // Set before the branches so that a platform other than 1 or 2 still reports its id, with
      // the other fields as a fresh OsVersion has them. For 1 and 2 the assignment below replaces
      // the whole struct, id included.
      version->platformId = *s.machine.platform;
      if (*s.machine.platform == 2) {
        *version = {6, 1, 7601, 2};
      } else if (*s.machine.platform == 1) {
        *version = {4, 10, 2222, 1};
      }
    }
    TraceLine line("GetVersionExA");
    line.Number("size", 148).Bool("ok", version.has_value());
    if (version) line.Number("platform", version->platformId).Number("major", version->majorVersion).Number("minor", version->minorVersion);
    s.Emit(line);
    return version;
  }

  std::optional<std::string> GetSystemDirectoryA() override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    const bool injected = s.BeginOperation();
    // A copy, taken under the lock, so the trace line and the returned value agree.
    const auto directory = injected ? std::nullopt : s.machine.systemDirectory;
    TraceLine line("GetSystemDirectoryA");
    line.Bool("ok", directory.has_value());
    if (directory) line.Text("path", *directory);
    s.Emit(line);
    return directory;
  }

  std::vector<std::string> GetLogicalDriveStringsA() override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    const bool injected = s.BeginOperation();
    std::vector<std::string> roots;
    std::string list = "[";
    for (const VolumeModel& volume : s.machine.volumes) {
      // A refused call leaves both the list and the result empty. The caller cannot tell this from
      // a machine without volumes, and the trace says ok=false for both.
      if (injected) break;
      // The comma depends on what was added before, so this test has to come ahead of the
      // push_back.
      if (roots.size() > 0) list += ",";
      list += QuoteBytes(volume.root);
      roots.push_back(volume.root);
    }
    list += "]";
    TraceLine line("GetLogicalDriveStringsA");
    line.Bool("ok", !roots.empty()).Json("roots", list);
    s.Emit(line);
    return roots;
  }

  std::uint32_t GetDriveTypeA(const std::string& root) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    const bool injected = s.BeginOperation();
    const VolumeModel* volume = FindVolume(s.machine, root);
    // Refusal is tested first, so it gives kDriveUnknown even for a root that does not exist.
    // Without it, a root that matches no volume gives kDriveNoRootDir.
    const std::uint32_t type = injected ? platform::kDriveUnknown : volume ? volume->type : platform::kDriveNoRootDir;
    TraceLine line("GetDriveTypeA");
    line.Text("root", root).Number("result", type);
    s.Emit(line);
    return type;
  }

  std::optional<VolumeInformation> GetVolumeInformationA(const std::string& root,
                                                         const VolumeInformationRequest& request) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    const bool injected = s.BeginOperation();
    const VolumeModel* volume = FindVolume(s.machine, root);
    std::optional<VolumeInformation> info;
    // One buffer that is too small fails the whole call, with no partial answer. The null test on
    // `volume` must stay ahead of the tests that read its fields.
    if (!injected && volume && !volume->volumeInfoFails && Fits(volume->label, request.labelSize) &&
        Fits(volume->fileSystem, request.fileSystemNameSize)) {
      info.emplace();
      info->serialNumber = volume->serial;
      info->maximumComponentLength = 255;
      info->fileSystemFlags = 0x000700FF;
      // A size of 0 passed Fits without the text being wanted, so the field stays unset here and
      // is left out of the trace below.
      if (request.labelSize > 0) info->label = volume->label;
      if (request.fileSystemNameSize > 0) info->fileSystemName = volume->fileSystem;
    }
    TraceLine line("GetVolumeInformationA");
    line.Text("root", root).Number("labelSize", request.labelSize).Number("fileSystemNameSize", request.fileSystemNameSize);
    line.Bool("ok", info.has_value());
    if (info) {
      line.Hex("serial", info->serialNumber);
      if (request.labelSize > 0) line.Text("label", info->label);
      if (request.fileSystemNameSize > 0) line.Text("fileSystem", info->fileSystemName);
    }
    s.Emit(line);
    return info;
  }

  std::optional<std::uint64_t> GetDiskFreeSpaceExA(const std::string& directory) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    const bool injected = s.BeginOperation();
    // Takes any path on the drive, where GetDriveTypeA needs the root itself. The answer is the
    // size of the volume, not its free space.
    const VolumeModel* volume = VolumeOfPath(s.machine, directory);
    std::optional<std::uint64_t> total;
    if (!injected && volume && !volume->freeSpaceFails) total = volume->totalBytes;
    TraceLine line("GetDiskFreeSpaceExA");
    line.Text("root", directory).Bool("ok", total.has_value());
    if (total) line.Number("totalBytes", static_cast<std::int64_t>(*total));
    s.Emit(line);
    return total;
  }

  // Size 16 takes a name of up to 15 bytes. Fits is not used because a size of 0 must fail here,
  // while Fits would let it pass.
  std::optional<std::string> GetComputerNameA(std::uint32_t size) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    const bool injected = s.BeginOperation();
    std::optional<std::string> name;
    // Windows fails (ERROR_BUFFER_OVERFLOW) when the name and its terminator do not fit.
    if (!injected && s.machine.computerName && s.machine.computerName->size() + 1 <= size) name = s.machine.computerName;
    TraceLine line("GetComputerNameA");
    line.Number("size", size).Bool("ok", name.has_value());
    if (name) line.Text("name", *name);
    s.Emit(line);
    return name;
  }

  SystemInfo GetSystemInfo() override { return Info("GetSystemInfo", false); }
  SystemInfo GetNativeSystemInfo() override { return Info("GetNativeSystemInfo", true); }

  std::uint32_t GetCurrentProcessId() override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.BeginInfallible();
    TraceLine line("GetCurrentProcessId");
    line.Number("result", s.machine.processId);
    s.Emit(line);
    return s.machine.processId;
  }

  bool IsDBCSLeadByte(std::uint8_t byte) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.BeginInfallible();
    // Both ends of the range count as lead bytes, while 0x80 and 0xFF do not. With a code page
    // other than 936 the answer is false for every byte.
    const bool lead = s.machine.codePage == 936 && byte >= 0x81 && byte <= 0xFE;
    TraceLine line("IsDBCSLeadByte");
    line.Number("byte", byte).Bool("result", lead);
    s.Emit(line);
    return lead;
  }

 private:
  // Serves both system information calls, which return the same values and differ in the trace. It
  // takes the lock itself, and std::mutex is not recursive, so a caller must not hold it already.
  static SystemInfo Info(const char* op, bool native) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.BeginInfallible();
    SystemInfo info;
    info.pageSize = s.machine.pageSize;
    info.numberOfProcessors = s.machine.processors;
    TraceLine line(op);
    line.Number("processors", info.numberOfProcessors).Number("pageSize", info.pageSize);
    // Marks a call of a function that this machine's kernel32 does not export.
    if (native && !s.machine.nativeSystemInfo) line.Bool("exported", false);
    s.Emit(line);
    return info;
  }
};

}  // namespace

// The one SimKernel is built at the first call, which the language makes safe across threads, and
// later calls return the same object.
platform::KernelServices& KernelArea() {
  static SimKernel kernel;
  return kernel;
}

}  // namespace vornel::sim::detail
