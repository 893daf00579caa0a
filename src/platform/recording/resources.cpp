// Recording of the host executable's embedded resources.
#include "platform/recording/areas.h"
#include "platform/recording/recording.h"

namespace vornel::platform::recording {
namespace {

// Forwards a resource lookup to the wrapped backend, files its name, type and outcome, and hands
// the backend's result back unchanged.
class RecordingResources : public HostResources {
 public:
  explicit RecordingResources(HostResources& inner) : m_inner(inner) {}

  std::optional<std::vector<std::uint8_t>> FindResourceA(const std::string& name, std::uint32_t type) override {
    const auto bytes = m_inner.FindResourceA(name, type);
    Event event("FindResourceA");
    event.Text("name", name).Number("type", type).Bool("ok", bytes.has_value()).Failed(!bytes);
    if (bytes) event.Number("size", static_cast<std::int64_t>(bytes->size()));
    // The fields hold just the byte count, and the bytes themselves are kept here. For a missing
    // resource the answer holds an empty optional.
    event.answer = bytes;
    Record(std::move(event));
    return bytes;
  }

 private:
  HostResources& m_inner;
};

}  // namespace

HostResources& RecordedResources(HostResources& inner) {
  static RecordingResources resources(inner);
  return resources;
}

}  // namespace vornel::platform::recording
