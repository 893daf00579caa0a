// Recording of COM apartment entry and GUID creation.
#include "platform/recording/areas.h"
#include "platform/recording/recording.h"

namespace vornel::platform::recording {
namespace {

// Passes COM apartment entry, exit and GUID creation on to the wrapped Com, reports each to the
// recording and returns the backend's answer unchanged. The inner call runs first, since Record
// takes the failure detail left by the operation just made.
class RecordingCom : public Com {
 public:
  explicit RecordingCom(Com& inner) : m_inner(inner) {}

  HResult CoInitialize() override { return Entry("CoInitialize", m_inner.CoInitialize()); }

  HResult CoInitializeEx(std::uint32_t coinit) override {
    const HResult hr = m_inner.CoInitializeEx(coinit);
    Event event("CoInitializeEx");
    // The unsigned cast stops sign extension into the 64-bit field: 0x80010106 stays as it is
    // instead of becoming 0xFFFFFFFF80010106. S_FALSE is 1, not negative, so it counts as success.
    event.Hex("coinit", coinit).Hex("hr", static_cast<std::uint32_t>(hr)).Failed(hr < 0);
    Record(std::move(event));
    return hr;
  }

  void CoUninitialize() override {
    m_inner.CoUninitialize();
    RecordRelease([] { return Event("CoUninitialize"); });
  }

  GuidResult CoCreateGuid() override {
    const GuidResult result = m_inner.CoCreateGuid();
    Event event("CoCreateGuid");
    event.Hex("hr", static_cast<std::uint32_t>(result.hr)).Failed(result.hr < 0);
    event.answer = result;
    Record(std::move(event));
    return result;
  }

 private:
  static HResult Entry(const char* op, HResult hr) {
    Event event(op);
    event.Hex("hr", static_cast<std::uint32_t>(hr)).Failed(hr < 0);
    Record(std::move(event));
    return hr;
  }

  Com& m_inner;
};

}  // namespace

Com& RecordedCom(Com& inner) {
  static RecordingCom com(inner);
  return com;
}

}  // namespace vornel::platform::recording
