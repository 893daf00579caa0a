// Recording of the WMI calls of a query: connection, query, enumeration and properties.
#include "platform/recording/areas.h"
#include "platform/recording/recording.h"

namespace vornel::platform::recording {
namespace {

// Forwards the WMI calls of a query to the wrapped backend and files the result codes and handles
// that come back. Handles lead from locator to services, enumerator and object, and Release gives
// one back. Codes are made unsigned before they widen to the 64-bit field, so E_FAIL is filed as
// 0x80004005 and not as 0xFFFFFFFF80004005.
std::uint32_t Unsigned(HResult hr) { return static_cast<std::uint32_t>(hr); }

class RecordingWmi : public Wmi {
 public:
  explicit RecordingWmi(Wmi& inner) : m_inner(inner) {}

  HResult CoInitializeSecurity() override {
    const HResult hr = m_inner.CoInitializeSecurity();
    Event event("CoInitializeSecurity");
    // Refused when the host set the process security already; the connection goes on.
    event.Hex("hr", Unsigned(hr));
    Record(std::move(event));
    return hr;
  }

  InterfaceResult CoCreateInstanceWbemLocator() override {
    const InterfaceResult result = m_inner.CoCreateInstanceWbemLocator();
    Event event("CoCreateInstance");
    event.Text("class", "WbemLocator");
    Finish(event, result);
    return result;
  }

  InterfaceResult ConnectServer(Handle locator, const std::string& nameSpace) override {
    const InterfaceResult result = m_inner.ConnectServer(locator, nameSpace);
    Event event("ConnectServer");
    event.Text("namespace", nameSpace);
    Finish(event, result);
    return result;
  }

  HResult CoSetProxyBlanket(Handle services, const ProxyBlanket& blanket) override {
    const HResult hr = m_inner.CoSetProxyBlanket(services, blanket);
    Event event("CoSetProxyBlanket");
    event.Hex("services", static_cast<std::int64_t>(services)).Hex("hr", Unsigned(hr)).Failed(hr < 0);
    Record(std::move(event));
    return hr;
  }

  InterfaceResult ExecQuery(Handle services, const std::string& language, const std::string& query,
                            std::uint32_t flags) override {
    const InterfaceResult result = m_inner.ExecQuery(services, language, query, flags);
    Event event("ExecQuery");
    event.Text("query", query);
    Finish(event, result);
    return result;
  }

  WmiNextResult Next(Handle enumerator, std::int32_t timeout) override {
    const WmiNextResult result = m_inner.Next(enumerator, timeout);
    Event event("Next");
    event.Hex("enumerator", static_cast<std::int64_t>(enumerator)).Number("timeout", timeout);
    event.Hex("hr", Unsigned(result.hr)).Hex("object", static_cast<std::int64_t>(result.object));
    // Only a negative code is a failure. S_FALSE (1), the normal end of an enumeration, is filed
    // as an ordinary answer.
    event.Failed(result.hr < 0);
    Record(std::move(event));
    return result;
  }

  WmiPropertyResult Get(Handle object, const std::string& property, bool wantCimType) override {
    const WmiPropertyResult result = m_inner.Get(object, property, wantCimType);
    Event event("Get");
    event.Hex("object", static_cast<std::int64_t>(object)).Text("property", property).Bool("wantCimType", wantCimType);
    event.Hex("hr", Unsigned(result.hr)).Failed(result.hr < 0);
    // Values of other kinds get no field of their own and are found just in the answer, which also
    // keeps this event from being folded.
    if (result.value.kind == WmiValue::Kind::Text) event.Text("text", result.value.text);
    event.answer = result;
    Record(std::move(event));
    return result;
  }

  void Release(Handle object) override {
    m_inner.Release(object);
    RecordRelease([&] {
      Event event("Release");
      event.Hex("object", static_cast<std::int64_t>(object));
      return event;
    });
  }

 private:
  // Shared ending of the calls that yield an interface. A success code without a handle still
  // counts as failed, as there is nothing to go on with. The event is moved into the log here, so
  // callers add their own fields first and must not use it afterwards.
  static void Finish(Event& event, const InterfaceResult& result) {
    event.Hex("hr", Unsigned(result.hr)).Hex("object", static_cast<std::int64_t>(result.object));
    event.Failed(result.hr < 0 || result.object == kNoHandle);
    Record(std::move(event));
  }

  Wmi& m_inner;
};

}  // namespace

Wmi& RecordedWmi(Wmi& inner) {
  // Built on the first call and bound to that call's backend; later calls return the same object
  // whatever they pass.
  static RecordingWmi wmi(inner);
  return wmi;
}

}  // namespace vornel::platform::recording
