// Recording of the registry reads.
#include "platform/recording/areas.h"
#include "platform/recording/recording.h"

namespace vornel::platform::recording {
namespace {

// Forwards registry opens, queries and closes to the wrapped backend and files one event for each
// once the backend has answered. The handle filed as "key" by a successful open ties it to the
// later queries and the close that use it. Callers get the backend's result unchanged.
class RecordingRegistry : public Registry {
 public:
  explicit RecordingRegistry(Registry& inner) : m_inner(inner) {}

  std::optional<Handle> RegOpenKeyExA(Handle parent, const std::string& path, std::uint32_t access) override {
    const auto key = m_inner.RegOpenKeyExA(parent, path, access);
    Event event("RegOpenKeyExA");
    event.Hex("parent", static_cast<std::int64_t>(parent)).Text("path", path).Hex("access", access);
    event.Bool("ok", key.has_value()).Failed(!key);
    if (key) event.Hex("key", static_cast<std::int64_t>(*key));
    Record(std::move(event));
    return key;
  }

  RegistryValue RegQueryValueExA(Handle key, const std::string& valueName, std::uint32_t bufferSize) override {
    RegistryValue value = m_inner.RegQueryValueExA(key, valueName, bufferSize);
    Event event("RegQueryValueExA");
    event.Hex("key", static_cast<std::int64_t>(key)).Text("value", valueName).Number("size", bufferSize);
    event.Number("status", value.status);
    // A buffer that is too small still yields type and size: a 10-byte value asked for with size 4
    // files dataSize 10 and no data.
    if (value.status == kErrorSuccess || value.status == kErrorMoreData) {
      event.Number("type", value.type).Number("dataSize", value.dataSize);
    }
    if (value.status == kErrorSuccess) event.Bytes("data", value.data);
    // More data is the size answer of a buffer too small, not a failure.
    event.Failed(value.status != kErrorSuccess && value.status != kErrorMoreData);
    event.answer = value;
    Record(std::move(event));
    return value;
  }

  void RegCloseKey(Handle key) override {
    m_inner.RegCloseKey(key);
    // The event is built inside the callback, so that running out of memory while building it is
    // swallowed as well; scoped keys are closed from destructors.
    RecordRelease([&] {
      Event event("RegCloseKey");
      event.Hex("key", static_cast<std::int64_t>(key));
      return event;
    });
  }

 private:
  Registry& m_inner;
};

}  // namespace

Registry& RecordedRegistry(Registry& inner) {
  static RecordingRegistry registry(inner);
  return registry;
}

}  // namespace vornel::platform::recording
