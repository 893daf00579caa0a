// IP Helper and Windows Sockets of the simulated machine. The adapter tables follow the
// Windows buffer-size rules (640 bytes an entry, ERROR_BUFFER_OVERFLOW with the needed size,
// ERROR_NO_DATA without adapters); "result" forces the answer of a first call and
// "secondResult" that of the call that follows an overflow. The TCP tables are sized as
// MIB_TCPTABLE and MIB_TCPTABLE_OWNER_PID and sorted as Windows sorts them when asked.
#include <algorithm>

#include "platform/sim/backend.h"
#include "platform/sim/reader_support.h"
#include "platform/sim/sim_state.h"

namespace vornel::sim::detail {
namespace {

// Answers adapter, TCP table and host name calls from the simulated machine's model. Each call
// locks the shared state, works out its result, emits one trace line and returns. Two things
// outlast a call: a per-thread flag for each adapter table saying that its last answer was an
// overflow, and the count of open socket start-ups, without which the name lookups fail. The model
// holds addresses and ports in host order; TCP rows and resolved addresses are swapped to network
// order on the way out.
constexpr std::uint32_t kAdapterEntrySize = 640;
constexpr std::uint32_t kErrorProcNotFound = 127;
constexpr std::uint32_t kAfUnspec = 0;
constexpr std::uint32_t kAfInet = 2;
constexpr int kWsaNotInitialised = 10093;
constexpr int kWsaEFault = 10014;
constexpr int kWsaHostNotFound = 11001;

std::uint32_t NetworkOrder32(std::uint32_t value) {
  return ((value & 0xFF) << 24) | ((value & 0xFF00) << 8) | ((value >> 8) & 0xFF00) | (value >> 24);
}

// Swaps the two bytes and leaves the upper half zero: port 80 (0x0050) becomes 0x5000.
std::uint32_t NetworkOrderPort(std::uint16_t port) {
  return static_cast<std::uint32_t>(((port & 0xFF) << 8) | (port >> 8));
}

// Expects host order, with the first octet in the top byte: 0xC0A8010A gives 192.168.1.10. An
// address already swapped would print backwards.
std::string Dotted(std::uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

// The size is set just for an overflow and the entry count just for success; otherwise they stay
// 0.
struct SizedAnswer {
  std::uint32_t result = 0;
  std::uint32_t requiredSize = 0;
  std::size_t entries = 0;  // how many entries go out
};

// One call of an adapter table: the natural answer for the buffer, unless the machine forces
// the result of this call (first, or second after an overflow).
SizedAnswer AdapterAnswer(std::size_t count, std::uint32_t bufferSize, bool& afterOverflow,
                          const std::optional<std::uint32_t>& first, const std::optional<std::uint32_t>& second) {
  SizedAnswer answer;
  const std::uint64_t needed = static_cast<std::uint64_t>(count) * kAdapterEntrySize;
  if (count == 0) {
    answer.result = platform::kErrorNoData;
  } else if (bufferSize < needed) {
    answer.result = platform::kErrorBufferOverflow;
  } else {
    answer.result = platform::kErrorSuccess;
  }
  // The choice has to come before the flag is updated below, or a first call that overflows would
  // be judged as the second.
  const std::optional<std::uint32_t>& forced = afterOverflow ? second : first;
  if (forced) answer.result = *forced;
  // Tests the final result, so a forced overflow also reports a size. With no adapters that size
  // is one entry, 640 bytes, rather than 0.
  if (answer.result == platform::kErrorBufferOverflow) {
    answer.requiredSize = static_cast<std::uint32_t>(std::max<std::uint64_t>(needed, kAdapterEntrySize));
  }
  // A forced success may come with a buffer that is too small, so the entries are capped by what
  // fits: 700 bytes hold one of three adapters.
  if (answer.result == platform::kErrorSuccess) answer.entries = std::min<std::size_t>(count, bufferSize / kAdapterEntrySize);
  // An overflow forced on the second call leaves the flag set, so the call after it is again
  // answered with the second result.
  afterOverflow = answer.result == platform::kErrorBufferOverflow;
  return answer;
}

std::vector<platform::TcpRow> TcpRows(const std::vector<TcpRowModel>& models, bool sorted) {
  // Works on a copy, since the machine's own row order must survive for unsorted calls.
  std::vector<TcpRowModel> ordered = models;
  if (sorted) {
    // Sorts before the byte swap, because swapped values compare differently: port 80 comes before
    // 256, but their network forms are 0x5000 and 0x0001. Rows equal in all four keys keep the
    // model's order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const TcpRowModel& a, const TcpRowModel& b) {
      if (a.localAddress != b.localAddress) return a.localAddress < b.localAddress;
      if (a.localPort != b.localPort) return a.localPort < b.localPort;
      if (a.remoteAddress != b.remoteAddress) return a.remoteAddress < b.remoteAddress;
      return a.remotePort < b.remotePort;
    });
  }
  std::vector<platform::TcpRow> rows;
  for (const TcpRowModel& m : ordered) {
    platform::TcpRow row;
    row.state = m.state;
    row.localAddress = NetworkOrder32(m.localAddress);
    row.localPort = NetworkOrderPort(m.localPort);
    row.remoteAddress = NetworkOrder32(m.remoteAddress);
    row.remotePort = NetworkOrderPort(m.remotePort);
    row.owningPid = m.pid;
    rows.push_back(row);
  }
  return rows;
}

platform::TcpTableResult TcpAnswer(const std::vector<TcpRowModel>& models, std::uint32_t bufferSize, bool sorted,
                                   std::uint32_t rowSize) {
  platform::TcpTableResult result;
  // Four bytes for the entry count plus the rows, with room for at least one row as in the Windows
  // structures. With 20-byte rows an empty table needs 24 bytes and three rows need 64. The
  // product is taken in 64 bits so that it cannot wrap.
  const std::uint64_t needed = std::max<std::uint64_t>(4 + rowSize, 4 + static_cast<std::uint64_t>(rowSize) * models.size());
  if (bufferSize < needed) {
    result.result = platform::kErrorInsufficientBuffer;
    result.requiredSize = static_cast<std::uint32_t>(needed);
  } else {
    result.result = platform::kErrorSuccess;
    result.rows = TcpRows(models, sorted);
  }
  return result;
}

class SimIpHelper : public platform::IpHelper {
 public:
  platform::AdaptersInfoResult GetAdaptersInfo(std::uint32_t bufferSize) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    const AdaptersInfoModel& model = s.machine.adaptersInfo;
    // The flag belongs to the calling thread, so an overflow seen by one thread does not move
    // another on to its second result.
    const SizedAnswer answer = AdapterAnswer(model.adapters.size(), bufferSize, s.ThisThread().adaptersInfoAfterOverflow,
                                             model.result, model.secondResult);
    platform::AdaptersInfoResult result;
    result.result = answer.result;
    result.requiredSize = answer.requiredSize;
    for (std::size_t i = 0; i < answer.entries; ++i) {
      result.adapters.push_back({model.adapters[i].name, model.adapters[i].address});
    }
    TraceLine line("GetAdaptersInfo");
    line.Number("size", bufferSize).Number("result", result.result);
    if (result.result == platform::kErrorBufferOverflow) line.Number("needed", result.requiredSize);
    line.Number("adapters", static_cast<std::int64_t>(result.adapters.size()));
    s.Emit(line);
    return result;
  }

  bool HasGetAdaptersAddresses() override {
    return Lookup("GetAdaptersAddresses", [](const Machine& m) { return m.adaptersAddresses.available; });
  }

  platform::AdaptersAddressesResult GetAdaptersAddresses(std::uint32_t family, std::uint32_t flags,
                                                         std::uint32_t bufferSize) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    const AdaptersAddressesModel& model = s.machine.adaptersAddresses;
    platform::AdaptersAddressesResult result;
    // A missing export is answered before the adapter logic, so the overflow flag is left as it
    // was and no forced result applies.
    if (!model.available) {
      result.result = kErrorProcNotFound;
    } else {
      // The model's adapters count as IPv4, so another family sees none and gets the no-data
      // result unless one is forced. The flags affect nothing but the trace.
      const bool ipv4 = family == kAfInet || family == kAfUnspec;
      const SizedAnswer answer = AdapterAnswer(ipv4 ? model.adapters.size() : 0, bufferSize,
                                               s.ThisThread().adaptersAddressesAfterOverflow, model.result, model.secondResult);
      result.result = answer.result;
      result.requiredSize = answer.requiredSize;
      for (std::size_t i = 0; i < answer.entries; ++i) {
        result.adapters.push_back({model.adapters[i].operStatus, model.adapters[i].address});
      }
    }
    TraceLine line("GetAdaptersAddresses");
    line.Number("family", family).Number("flags", flags).Number("size", bufferSize).Number("result", result.result);
    if (result.result == platform::kErrorBufferOverflow) line.Number("needed", result.requiredSize);
    line.Number("adapters", static_cast<std::int64_t>(result.adapters.size()));
    s.Emit(line);
    return result;
  }

  platform::TcpTableResult GetTcpTable(std::uint32_t bufferSize, bool sorted) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    // 20 is the size of a MIB_TCPROW, five 32-bit fields.
    platform::TcpTableResult result = TcpAnswer(s.machine.tcp.rows, bufferSize, sorted, 20);
    Trace(s, "GetTcpTable", bufferSize, sorted, result);
    return result;
  }

  bool HasGetExtendedTcpTable() override {
    return Lookup("GetExtendedTcpTable", [](const Machine& m) { return m.tcp.extendedAvailable; });
  }

  platform::TcpTableResult GetExtendedTcpTable(std::uint32_t bufferSize, bool sorted) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    platform::TcpTableResult result;
    if (!s.machine.tcp.extendedAvailable) {
      result.result = kErrorProcNotFound;
    } else {
      // The owner table has its own row list in the model, and each row is 24 bytes because the
      // process id adds a sixth field.
      result = TcpAnswer(s.machine.tcp.ownerRows, bufferSize, sorted, 24);
    }
    Trace(s, "GetExtendedTcpTable", bufferSize, sorted, result);
    return result;
  }

 private:
  // Whether the IP Helper library, loaded in every process, exports `name`: traced as the
  // GetProcAddress the Windows backend makes.
  static bool Lookup(const char* name, bool (*exported)(const Machine&)) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    const bool available = exported(s.machine);
    TraceLine line("GetProcAddress");
    line.Text("module", "iphlpapi.dll").Text("name", name).Bool("ok", available);
    s.Emit(line);
    return available;
  }

  // Takes the state from a caller that already holds its mutex; locking again here would deadlock.
  static void Trace(State& s, const char* op, std::uint32_t bufferSize, bool sorted, const platform::TcpTableResult& result) {
    TraceLine line(op);
    line.Number("size", bufferSize).Bool("sorted", sorted).Number("result", result.result);
    if (result.result == platform::kErrorInsufficientBuffer) line.Number("needed", result.requiredSize);
    line.Number("rows", static_cast<std::int64_t>(result.rows.size()));
    s.Emit(line);
  }
};

class SimSockets : public platform::Sockets {
 public:
  bool WSAStartup(std::uint16_t version) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    const bool ok = s.machine.sockets.startup;
    // Counts just the start-ups that succeeded, so that each can be balanced by one clean-up.
    if (ok) ++s.socketStartups;
    TraceLine line("WSAStartup");
    // The major version is in the low byte: 0x0102 is traced as "2.1".
    line.Text("version", std::to_string(version & 0xFF) + "." + std::to_string(version >> 8)).Bool("ok", ok);
    s.Emit(line);
    return ok;
  }

  void WSACleanup() override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    TraceLine line("WSACleanup");
    // The count stops at zero. A clean-up without a start-up is marked in the trace instead of
    // wrapping the counter, which would make later lookups look initialised.
    if (s.socketStartups > 0) {
      --s.socketStartups;
    } else {
      line.Bool("unbalanced", true);
    }
    s.Emit(line);
  }

  std::optional<std::string> gethostname(std::uint32_t size) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::optional<std::string> name;
    int error = 0;
    const auto& hostname = s.machine.sockets.hostname;
    if (s.socketStartups == 0) {
      error = kWsaNotInitialised;
    } else if (!hostname) {
      // The name needs room for its terminating null: a four-character name fails with size 4 and
      // fits with size 5.
      error = kWsaEFault;
    } else if (hostname->size() + 1 > size) {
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
    if (s.socketStartups == 0) {
      error = kWsaNotInitialised;
    } else if (!model.addresses || !model.hostname || !reader::SameName(*model.hostname, name)) {
      error = kWsaHostNotFound;
    } else {
      // Engages the result before filling it, so an empty address list comes back as a successful
      // empty answer and not as nullopt.
      addresses.emplace();
      for (const std::uint32_t address : *model.addresses) addresses->push_back(NetworkOrder32(address));
    }
    TraceLine line("gethostbyname");
    line.Text("name", name).Bool("ok", addresses.has_value());
    if (addresses) {
      std::string list = "[";
      // Reads the model's host-order values, not the swapped ones being returned, as Dotted needs
      // the first octet on top.
      for (std::size_t i = 0; i < model.addresses->size(); ++i) list += (i ? "," : "") + QuoteBytes(Dotted((*model.addresses)[i]));
      line.Json("addresses", list + "]");
    }
    if (error != 0) line.Number("error", error);
    s.Emit(line);
    return addresses;
  }
};

}  // namespace

platform::IpHelper& IpHelperArea() {
  // The object holds no data of its own, so one instance can serve all threads; what changes
  // between calls lives in the locked state.
  static SimIpHelper ipHelper;
  return ipHelper;
}

platform::Sockets& SocketsArea() {
  static SimSockets sockets;
  return sockets;
}

}  // namespace vornel::sim::detail
