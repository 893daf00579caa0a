// Device I/O of the simulated machine: the named devices open with the access forms the
// machine allows and answer their requests with the bytes of device_answers.
#include "platform/sim/backend.h"
#include "platform/sim/device_answers.h"
#include "platform/sim/reader_support.h"
#include "platform/sim/sim_state.h"

namespace vornel::sim::detail {
namespace {

// Each call locks the mutex of the shared State, counts itself as an operation, and emits one
// trace line whether it succeeds or not. CreateFileA turns a name into a handle entry that points
// at its device model, DeviceIoControl follows that pointer to build the answer, and CloseHandle
// drops the entry. An injected failure can refuse an open or a request, but not a close.
constexpr std::uint32_t kReadWrite = platform::kGenericRead | platform::kGenericWrite;
// Larger outputs than any request of the library needs are refused rather than allocated.
constexpr std::uint32_t kLargestOutput = 1u << 24;

// Just two access values are compared, and exactly: read and write together, or 0. Read access
// alone matches neither, so it opens only a device with anyAccess.
bool Opens(const DeviceModel& device, std::uint32_t access) {
  if (device.anyAccess) return true;
  return (access == kReadWrite && device.openReadWrite) || (access == 0 && device.openNoAccess);
}

class SimDeviceIo : public platform::DeviceIo {
 public:
  std::optional<platform::Handle> CreateFileA(const std::string& name, std::uint32_t access, std::uint32_t share) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    const bool injected = s.BeginOperation();
    std::optional<platform::Handle> handle;
    for (const DeviceModel& device : s.machine.devices) {
      // The injected failure is tested inside the loop so that a refused open still reaches the
      // trace. A device that has the name but not the access form is skipped, so a later entry of
      // the same name can still open.
      if (injected || !reader::SameName(device.name, name) || !Opens(device, access)) continue;
      HandleEntry entry;
      entry.kind = HandleKind::Device;
      entry.name = device.name;
      // The entry keeps a pointer into the machine's device list, so the list must stay in place
      // while the handle is open.
      entry.device = &device;
      handle = s.AddHandle(entry);
      break;
    }
    TraceLine line("CreateFileA");
    line.Text("name", name).Number("access", access).Number("share", share).Bool("ok", handle.has_value());
    s.Emit(line);
    if (handle) s.Acquired(Held::Device);
    return handle;
  }

  platform::DeviceIoResult DeviceIoControl(platform::Handle device, std::uint32_t code, const std::vector<std::uint8_t>& input,
                                           std::uint32_t outputSize) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    platform::DeviceIoResult result;
    const HandleEntry* entry = s.FindHandle(device, HandleKind::Device);
    const bool injected = s.BeginOperation();
    if (!injected && entry != nullptr && outputSize <= kLargestOutput) {
      result = AnswerRequest(*entry->device, code, input, outputSize);
    } else if (outputSize <= kLargestOutput) {
      // A refused request or an unknown handle still yields outputSize zero bytes; above 16 MiB
      // the output stays empty.
      result.output.assign(outputSize, 0);
    }
    TraceLine line("DeviceIoControl");
    line.Text("device", entry ? entry->name : std::string()).Hex("code", code).HexBytes("in", input);
    line.Number("outSize", outputSize).Bool("ok", result.ok);
    s.Emit(line);
    return result;
  }

  void CloseHandle(platform::Handle handle) noexcept override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.BeginInfallible();
    TraceLine line("CloseHandle");
    if (const HandleEntry* entry = s.FindHandle(handle, HandleKind::Device)) {
      line.Text("name", entry->name);
      // The name is taken before this erase; entry must not be used after it.
      s.handles.erase(handle);
      s.Released(Held::Device, true);
    } else {
      line.Hex("handle", static_cast<std::uint32_t>(handle)).Bool("unknown", true);
      s.Released(Held::Device, false);
    }
    s.Emit(line);
  }
};

}  // namespace

platform::DeviceIo& DeviceIoArea() {
  static SimDeviceIo deviceIo;
  return deviceIo;
}

}  // namespace vornel::sim::detail
