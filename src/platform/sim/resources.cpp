// The host's resources on the simulated machine: the embedded configuration text, found as
// resource VORNEL_INI of type 23 when the machine file gives one.
#include "platform/sim/backend.h"
#include "platform/sim/reader_support.h"
#include "platform/sim/sim_state.h"
#include "platform/sim/trace.h"

namespace vornel::sim::detail {
namespace {

class SimResources : public platform::HostResources {
 public:
  std::optional<std::vector<std::uint8_t>> FindResourceA(const std::string& name, std::uint32_t type) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    const bool injected = s.BeginOperation();
    std::optional<std::vector<std::uint8_t>> bytes;
    if (!injected && s.machine.hostConfig && reader::SameName(name, "VORNEL_INI") && type == 23) bytes = s.machine.hostConfig;
    TraceLine line("FindResourceA");
    line.Text("name", name).Number("type", type).Bool("ok", bytes.has_value());
    if (bytes) line.Number("size", static_cast<std::int64_t>(bytes->size()));
    s.Emit(line);
    return bytes;
  }
};

}  // namespace

platform::HostResources& ResourcesArea() {
  static SimResources resources;
  return resources;
}

}  // namespace vornel::sim::detail
