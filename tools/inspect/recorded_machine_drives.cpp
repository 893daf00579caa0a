// Capture of the drives and the firmware area: which forms of opening each device allowed,
// the answers of its requests (version block, identify records, storage descriptor, SCSI
// targets) and the bytes of the physical memory the library mapped.
#include "inspect/recorded_machine_state.h"

namespace vornel::inspect {
namespace {

// Sorts recorded drive and memory calls by operation name and files their answers in the captured
// machine. An open stores its outcome under the device name and ties the handle to that name;
// control requests carry only the handle, so events must come in recorded order. The request code
// then picks the field to fill, and identify records are cut from the raw output at that request's
// offset.
constexpr std::uint32_t kSmartGetVersion = 0x00074080;
constexpr std::uint32_t kSmartReceiveDriveData = 0x0007C088;
constexpr std::uint32_t kScsiMiniport = 0x0004D008;
constexpr std::uint32_t kStorageQueryProperty = 0x002D1400;
constexpr std::size_t kSmartResultRecordOffset = 16;
constexpr std::size_t kMiniportRecordOffset = 44;
constexpr std::size_t kCommandRegisterOffset = 10;
constexpr std::size_t kMiniportTargetOffset = 40;
constexpr std::uint8_t kIdentifyPacketDevice = 0xA1;

// Joins byte pairs low byte first, so 0x34 0x12 becomes 0x1234. Words beyond the end of a short
// output stay zero.
std::array<std::uint16_t, 256> Words(const Bytes& bytes, std::size_t offset) {
  std::array<std::uint16_t, 256> words{};
  for (std::size_t i = 0; i < 256 && offset + 2 * i + 1 < bytes.size(); ++i) {
    words[i] = static_cast<std::uint16_t>(bytes[offset + 2 * i] | (bytes[offset + 2 * i + 1] << 8));
  }
  return words;
}

// Finds the device ignoring ASCII case, or appends a new one; the first spelling seen is the one
// kept.
CapturedDevice& Device(CapturedMachine& m, const std::string& name) {
  for (auto& device : m.devices) {
    if (SameName(device.name, name)) return device;
  }
  m.devices.push_back(CapturedDevice{});
  m.devices.back().name = name;
  return m.devices.back();
}

void TakeOpen(const Event& e, CaptureState& s) {
  CapturedDevice& device = Device(s.m, e.TextOf("name"));
  const bool none = e.NumberOf("access") == 0;
  if (e.BoolOf("ok")) {
    (none ? device.openedNoAccess : device.openedReadWrite) = true;
    // Closing a handle removes nothing here, so a reused handle number must overwrite the earlier
    // name.
    s.devices[static_cast<std::uint64_t>(e.NumberOf("handle"))] = device.name;
  } else {
    (none ? device.refusedNoAccess : device.refusedReadWrite) = true;
  }
}

// The first answer that succeeded stands; a failure only until one does.
void TakeControl(const Event& e, CaptureState& s) {
  const auto found = s.devices.find(static_cast<std::uint64_t>(e.NumberOf("handle")));
  const auto* result = AnswerOf<platform::DeviceIoResult>(e);
  // Without a recorded successful open there is no device to file the answer under.
  if (found == s.devices.end() || result == nullptr) return;
  CapturedDevice& device = Device(s.m, found->second);
  const std::string in = e.TextOf("in");
  const auto code = static_cast<std::uint32_t>(e.NumberOf("code"));
  if (code == kSmartGetVersion) {
    if (!device.smartVersion || !device.smartVersion->first) {
      device.smartVersion = std::make_pair(result->ok, result->output.size() > 3 ? result->output[3] : std::uint8_t{0});
    }
  } else if (code == kSmartReceiveDriveData) {
    // Both identify commands share one request code; the input's command byte tells them apart,
    // and an input too short to hold it counts as the plain identify.
    const bool packet = in.size() > kCommandRegisterOffset &&
                        static_cast<std::uint8_t>(in[kCommandRegisterOffset]) == kIdentifyPacketDevice;
    auto& identify = packet ? device.packetIdentify : device.identify;
    if (!identify || !identify->ok) identify = CapturedIdentify{result->ok, Words(result->output, kSmartResultRecordOffset)};
  } else if (code == kScsiMiniport) {
    // Each target number keeps its own record; a short input counts as target 0.
    const std::uint8_t target = in.size() > kMiniportTargetOffset ? static_cast<std::uint8_t>(in[kMiniportTargetOffset]) : 0;
    if (device.targets.count(target) == 0 || !device.targets[target].ok) {
      device.targets[target] = CapturedIdentify{result->ok, Words(result->output, kMiniportRecordOffset)};
    }
  } else if (code == kStorageQueryProperty) {
    if (!device.storageQuery || !device.storageQuery->first) {
      Bytes bytes = result->output;
      while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();  // the simulated answer pads with zeros
      device.storageQuery = std::make_pair(result->ok, bytes);
    }
  }
}

}  // namespace

// True ends the caller's || chain. Closing and unmapping are claimed too, though they store
// nothing.
bool TakeDriveEvent(const Event& e, CaptureState& s) {
  CapturedMachine& m = s.m;
  if (e.op == "CreateFileA") {
    TakeOpen(e, s);
  } else if (e.op == "DeviceIoControl") {
    TakeControl(e, s);
  } else if (e.op == "ZwOpenSection") {
    m.physicalMemoryAsked = true;
    const platform::NtStatus status = ResultOf(e, "status");
    // A failure counts only while no view is held; a later one replaces it.
    if (status < 0 && m.views.empty()) m.sectionFailure = status;
  } else if (e.op == "ZwMapViewOfSection") {
    const auto* view = AnswerOf<platform::ViewResult>(e);
    // The offset becomes the view's base, which MaskFirmware compares with physical addresses.
    if (view && view->status >= 0) m.views.emplace_back(static_cast<std::uint64_t>(e.NumberOf("offset")), view->view);
  } else {
    return e.op == "CloseHandle" || e.op == "ZwUnmapViewOfSection";
  }
  return true;
}

}  // namespace vornel::inspect
