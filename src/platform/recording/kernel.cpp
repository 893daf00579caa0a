// Recording of the kernel services.
#include "platform/recording/areas.h"
#include "platform/recording/recording.h"

namespace vornel::platform::recording {
namespace {

// Reports the version, directory, drive, volume, computer-name, process and byte-classification
// calls while handing the backend's results back unchanged. Each recorded method calls the
// backend, copies arguments and outcome into an event and passes it to Record, whose detail lookup
// needs the failed flag already set. Values that may be missing are dereferenced only after a
// check, so a failed call has ok false and lacks the value fields. Some events also carry the
// result as an answer, and those are not folded with their neighbours in the log.
class RecordingKernel : public KernelServices {
 public:
  explicit RecordingKernel(KernelServices& inner) : m_inner(inner) {}

  std::optional<OsVersion> GetVersionExA() override {
    const auto version = m_inner.GetVersionExA();
    Event event("GetVersionExA");
    event.Bool("ok", version.has_value()).Failed(!version);
    if (version) {
      event.Number("platform", version->platformId).Number("major", version->majorVersion);
      event.Number("minor", version->minorVersion).Number("build", version->buildNumber);
    }
    event.answer = version;
    Record(std::move(event));
    return version;
  }

  std::optional<std::string> GetSystemDirectoryA() override {
    const auto directory = m_inner.GetSystemDirectoryA();
    Event event("GetSystemDirectoryA");
    event.Bool("ok", directory.has_value()).Failed(!directory);
    if (directory) event.Text("path", *directory);
    Record(std::move(event));
    return directory;
  }

  std::vector<std::string> GetLogicalDriveStringsA() override {
    const auto roots = m_inner.GetLogicalDriveStringsA();
    Event event("GetLogicalDriveStringsA");
    std::string joined;
    // The separator goes in front of every root after the first, so two roots give one field with
    // a single space between them and an empty list gives an empty field.
    for (const auto& root : roots) joined += (joined.empty() ? "" : " ") + root;
    // There is no optional to test here: an empty list is taken as the failure.
    event.Text("roots", joined).Failed(roots.empty());
    event.answer = roots;
    Record(std::move(event));
    return roots;
  }

  std::uint32_t GetDriveTypeA(const std::string& root) override {
    const std::uint32_t type = m_inner.GetDriveTypeA(root);
    Event event("GetDriveTypeA");
    // DRIVE_UNKNOWN is 0 and DRIVE_NO_ROOT_DIR is 1, so both count as failures; a removable drive,
    // 2, does not.
    event.Text("root", root).Number("result", type).Failed(type <= kDriveNoRootDir);
    Record(std::move(event));
    return type;
  }

  std::optional<VolumeInformation> GetVolumeInformationA(const std::string& root,
                                                         const VolumeInformationRequest& request) override {
    const auto info = m_inner.GetVolumeInformationA(root, request);
    Event event("GetVolumeInformationA");
    event.Text("root", root).Number("labelSize", request.labelSize).Number("fileSystemNameSize", request.fileSystemNameSize);
    event.Bool("ok", info.has_value()).Failed(!info);
    if (info) event.Hex("serial", info->serialNumber).Text("label", info->label).Text("fileSystem", info->fileSystemName);
    event.answer = info;
    Record(std::move(event));
    return info;
  }

  std::optional<std::uint64_t> GetDiskFreeSpaceExA(const std::string& directory) override {
    const auto total = m_inner.GetDiskFreeSpaceExA(directory);
    Event event("GetDiskFreeSpaceExA");
    event.Text("root", directory).Bool("ok", total.has_value()).Failed(!total);
    // The field is signed 64-bit; the answer below keeps the total in the backend's own unsigned
    // type.
    if (total) event.Number("totalBytes", static_cast<std::int64_t>(*total));
    event.answer = total;
    Record(std::move(event));
    return total;
  }

  std::optional<std::string> GetComputerNameA(std::uint32_t size) override {
    const auto name = m_inner.GetComputerNameA(size);
    Event event("GetComputerNameA");
    event.Number("size", size).Bool("ok", name.has_value()).Failed(!name);
    // No answer is set, so consecutive calls with the same size and outcome can fold into one
    // entry with a higher count.
    if (name) event.Text("name", *name);
    Record(std::move(event));
    return name;
  }

  SystemInfo GetSystemInfo() override { return Info("GetSystemInfo", m_inner.GetSystemInfo()); }
  SystemInfo GetNativeSystemInfo() override { return Info("GetNativeSystemInfo", m_inner.GetNativeSystemInfo()); }

  std::uint32_t GetCurrentProcessId() override {
    const std::uint32_t id = m_inner.GetCurrentProcessId();
    Event event("GetCurrentProcessId");
    event.Number("result", id);
    Record(std::move(event));
    return id;
  }

  bool IsDBCSLeadByte(std::uint8_t byte) override {
    const bool lead = m_inner.IsDBCSLeadByte(byte);
    Event event("IsDBCSLeadByte");
    // False is an ordinary outcome here, so the event is not marked failed.
    event.Hex("byte", byte).Bool("result", lead);
    Record(std::move(event));
    return lead;
  }

  // Not platform calls: passed on unrecorded.
  void BeginCall() noexcept override { m_inner.BeginCall(); }
  // Building an event can allocate, and an exception leaving a noexcept method ends the program,
  // so these two stay plain forwards.
  void EndCall() noexcept override { m_inner.EndCall(); }

 private:
  // Shared by both system-information queries, which op tells apart. Just the page size and
  // processor count are logged; the caller gets info whole.
  static SystemInfo Info(const char* op, SystemInfo info) {
    Event event(op);
    event.Number("pageSize", info.pageSize).Number("processors", info.numberOfProcessors);
    Record(std::move(event));
    return info;
  }

  KernelServices& m_inner;
};

}  // namespace

KernelServices& RecordedKernel(KernelServices& inner) {
  static RecordingKernel kernel(inner);
  return kernel;
}

}  // namespace vornel::platform::recording
