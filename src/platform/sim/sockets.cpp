// Windows Sockets of the simulated machine: start-ups counted so every WSACleanup can be
// matched, the host name, and its IPv4 addresses when the machine lists them.
#include "platform/sim/backend.h"
#include "platform/sim/reader_support.h"
#include "platform/sim/sim_state.h"

namespace vornel::sim::detail {
namespace {

// Answers the socket calls from the installed machine model and keeps no state of its own. The
// start-up count in State gates the two name lookups: without a successful WSAStartup still open
// they fail as not initialised. Each call holds the machine's mutex throughout and begins its
// operation before it decides the result, so even a refused call takes a number in the fault
// count.
constexpr int kWsaNotInitialised = 10093;
constexpr int kWsaEFault = 10014;
constexpr int kWsaHostNotFound = 11001;
constexpr int kWsaENetDown = 10050;

class SimSockets : public platform::Sockets {
 public:
  bool WSAStartup(std::uint16_t version) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    const bool ok = !s.BeginOperation() && s.machine.sockets.startup;
    TraceLine line("WSAStartup");
    // The low byte is the major version, so 0x0102 is traced as "2.1".
    line.Text("version", std::to_string(version & 0xFF) + "." + std::to_string(version >> 8)).Bool("ok", ok);
    s.Emit(line);
    // Counted only after Emit, because a sink may throw there; the start-up then fails with
    // nothing to clean up.
    if (ok) {
      ++s.socketStartups;
      s.Acquired(Held::Socket);
    }
    return ok;
  }

  void WSACleanup() noexcept override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.BeginInfallible();
    TraceLine line("WSACleanup");
    // Read before the decrement, since the ledger needs to know whether this call had a start-up
    // to match. An extra call leaves the count at 0.
    const bool started = s.socketStartups > 0;
    if (started) {
      --s.socketStartups;
    } else {
      line.Bool("unbalanced", true);
    }
    s.Released(Held::Socket, started);
    s.Emit(line);
  }

  std::optional<std::string> gethostname(std::uint32_t size) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::optional<std::string> name;
    int error = 0;
    const auto& hostname = s.machine.sockets.hostname;
    if (s.BeginOperation()) {
      error = kWsaENetDown;
    } else if (s.socketStartups == 0) {
      error = kWsaNotInitialised;
    } else if (!hostname) {
      error = kWsaEFault;
    } else if (hostname->size() + 1 > size) {
      // The size must also cover the terminating null: a name of 4 characters needs a size of 5.
      error = kWsaEFault;
    } else {
      name = hostname;
    }
    TraceLine line("gethostname");
    line.Number("size", size).Bool("ok", name.has_value());
    if (name) line.Text("name", *name);
    if (error != 0) line.Number("error", error);
    s.Emit(line);
    return name;
  }

  std::optional<std::vector<std::uint32_t>> gethostbyname(const std::string& name) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::optional<std::vector<std::uint32_t>> addresses;
    int error = 0;
    const SocketsModel& model = s.machine.sockets;
    if (s.BeginOperation()) {
      error = kWsaENetDown;
    } else if (s.socketStartups == 0) {
      error = kWsaNotInitialised;
    } else if (!model.addresses || !model.hostname || !reader::SameName(*model.hostname, name)) {
      // Only the machine's own host name resolves, and only when the model lists addresses; an
      // empty list still succeeds.
      error = kWsaHostNotFound;
    } else {
      addresses.emplace();
      for (const std::uint32_t address : *model.addresses) addresses->push_back(NetworkOrder32(address));
    }
    TraceLine line("gethostbyname");
    line.Text("name", name).Bool("ok", addresses.has_value());
    if (addresses) {
      std::string list = "[";
      for (std::size_t i = 0; i < model.addresses->size(); ++i) list += (i ? "," : "") + QuoteBytes(Dotted((*model.addresses)[i]));
      line.Json("addresses", list + "]");
    }
    if (error != 0) line.Number("error", error);
    s.Emit(line);
    return addresses;
  }
};

}  // namespace

platform::Sockets& SocketsArea() {
  static SimSockets sockets;
  return sockets;
}

}  // namespace vornel::sim::detail
