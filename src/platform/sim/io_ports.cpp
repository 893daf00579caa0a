// IDE ports of the simulated machine: the primary channel has at most a master drive, which
// answers IDENTIFY DEVICE word by word through the data port; a slave or an absent drive
// reads 0. A port access cannot fail: it counts as an operation, never as the one a run fails.
#include "platform/sim/backend.h"
#include "platform/sim/sim_state.h"

namespace vornel::sim::detail {
namespace {

constexpr std::uint16_t kIdeData = 0x1F0;
constexpr std::uint16_t kIdeDriveHead = 0x1F6;
constexpr std::uint16_t kIdeStatusCommand = 0x1F7;
constexpr std::uint32_t kStatusReady = 0x50;      // DRDY | DSC
constexpr std::uint32_t kStatusData = 0x58;       // DRDY | DSC | DRQ
constexpr std::uint32_t kStatusError = 0x51;      // DRDY | DSC | ERR
constexpr std::uint32_t kPortRoutineAddress = 0x10001230;

class SimIoPorts : public platform::IoPorts {
 public:
  std::uint32_t PortIn(std::uint16_t port, int width) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    const IdePortsModel& drive = s.machine.idePorts;
    IdeState& ide = s.ide;
    s.BeginInfallible();
    std::uint32_t value = 0;
    const bool answering = drive.present && !ide.slaveSelected;
    if (answering && port == kIdeStatusCommand) {
      if (!ide.commandActive) {
        value = kStatusReady;
      } else if (ide.commandFailed) {
        value = kStatusError;
      } else {
        value = ide.wordIndex < 256 ? kStatusData : kStatusReady;
      }
    } else if (answering && port == kIdeData && ide.commandActive && !ide.commandFailed && ide.wordIndex < 256) {
      value = drive.identify->words[ide.wordIndex++];
    }
    if (width == 1) value &= 0xFF;
    TraceLine line("PortIn");
    line.Number("port", port).Number("width", width).Number("value", value);
    s.Emit(line);
    return value;
  }

  void PortOut(std::uint16_t port, int width, std::uint32_t value) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    const IdePortsModel& drive = s.machine.idePorts;
    IdeState& ide = s.ide;
    s.BeginInfallible();
    if (port == kIdeDriveHead) ide.slaveSelected = (value & 0x10) != 0;
    if (port == kIdeStatusCommand && drive.present && !ide.slaveSelected) {
      ide.commandActive = true;
      ide.wordIndex = 0;
      const bool identify = (value & 0xFF) == 0xEC && drive.identify && drive.identify->ok;
      ide.commandFailed = !identify || drive.errorAfterCommand;
    }
    TraceLine line("PortOut");
    line.Number("port", port).Number("width", width).Number("value", value);
    s.Emit(line);
  }

  // Where the library's port routine would lie: shows in the call gate's bytes.
  std::uint32_t PortRoutineAddress() override { return kPortRoutineAddress; }
};

}  // namespace

platform::IoPorts& IoPortsArea() {
  static SimIoPorts ports;
  return ports;
}

}  // namespace vornel::sim::detail
