// Recording of device opening and device I/O control, with the exact request and answer bytes.
#include "platform/recording/areas.h"
#include "platform/recording/recording.h"

namespace vornel::platform::recording {
namespace {

// Forwards device opening, control and closing to the wrapped DeviceIo and reports each with its
// arguments and outcome. The handle is written the same way in all three methods, so a control
// call or a close can be matched to the open that produced it.
class RecordingDeviceIo : public DeviceIo {
 public:
  explicit RecordingDeviceIo(DeviceIo& inner) : m_inner(inner) {}

  std::optional<Handle> CreateFileA(const std::string& name, std::uint32_t access, std::uint32_t share) override {
    const auto handle = m_inner.CreateFileA(name, access, share);
    Event event("CreateFileA");
    event.Text("name", name).Hex("access", access).Number("share", share).Bool("ok", handle.has_value());
    // An empty optional must not be dereferenced, so a failed open has ok false and no handle
    // field.
    if (handle) event.Hex("handle", static_cast<std::int64_t>(*handle));
    event.Failed(!handle);
    Record(std::move(event));
    return handle;
  }

  DeviceIoResult DeviceIoControl(Handle device, std::uint32_t code, const std::vector<std::uint8_t>& input,
                                 std::uint32_t outputSize) override {
    DeviceIoResult result = m_inner.DeviceIoControl(device, code, input, outputSize);
    Event event("DeviceIoControl");
    event.Hex("handle", static_cast<std::int64_t>(device)).Hex("code", code).Bytes("in", input);
    event.Number("outSize", outputSize).Bool("ok", result.ok).Failed(!result.ok);
    // The fields hold the request, the answer the whole result. An answer also keeps Event::SameAs
    // from folding repeated controls, so each exchange stays a separate entry.
    event.answer = result;
    Record(std::move(event));
    return result;
  }

  void CloseHandle(Handle handle) override {
    m_inner.CloseHandle(handle);
    RecordRelease([&] {
      Event event("CloseHandle");
      event.Hex("handle", static_cast<std::int64_t>(handle));
      return event;
    });
  }

 private:
  DeviceIo& m_inner;
};

}  // namespace

DeviceIo& RecordedDeviceIo(DeviceIo& inner) {
  static RecordingDeviceIo deviceIo(inner);
  return deviceIo;
}

}  // namespace vornel::platform::recording
