// IP Helper of the simulated machine. The adapter tables follow the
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

// Answers table queries in the two-call style of the Windows functions: a call with too small a
// buffer gets the needed size, and a repeated call with enough room gets the rows. AdapterAnswer
// decides this for both adapter tables and TcpAnswer for both TCP tables, while the public methods
// add locking, injected failures and the trace. For adapters, a per-thread flag in State links the
// two calls, so that the machine can force a different result for each. The Has methods only tell
// whether an export exists; the matching call tests that again itself.
constexpr std::uint32_t kAdapterEntrySize = 640;
constexpr std::uint32_t kErrorProcNotFound = 127;
constexpr std::uint32_t kAfUnspec = 0;
constexpr std::uint32_t kAfInet = 2;

// Swaps the two bytes and leaves the upper half zero: port 80 (0x0050) becomes 0x5000, and 443
// (0x01BB) becomes 0xBB01.
std::uint32_t NetworkOrderPort(std::uint16_t port) {
  return static_cast<std::uint32_t>(((port & 0xFF) << 8) | (port >> 8));
}


// requiredSize is filled in only for an overflow and entries only for success; otherwise they stay
// 0.
struct SizedAnswer {
  std::uint32_t result = 0;
  std::uint32_t requiredSize = 0;
  std::size_t entries = 0;  // how many entries go out
};

// One call of an adapter table: the natural answer for the buffer, unless the machine forces
// the result of this call (first, or second after an overflow) or the run refuses it.
SizedAnswer AdapterAnswer(std::size_t count, std::uint32_t bufferSize, bool& afterOverflow, bool refused,
                          const std::optional<std::uint32_t>& first, const std::optional<std::uint32_t>& second) {
  SizedAnswer answer;
  const std::uint64_t needed = static_cast<std::uint64_t>(count) * kAdapterEntrySize;
  // The empty table is tested first because it needs 0 bytes and would otherwise count as a
  // success with any buffer.
  if (count == 0) {
    answer.result = platform::kErrorNoData;
  } else if (bufferSize < needed) {
    answer.result = platform::kErrorBufferOverflow;
  } else {
    answer.result = platform::kErrorSuccess;
  }
  // The flag still describes the previous call here; it is overwritten only at the end. A forced
  // result replaces the natural one, and a refusal replaces both.
  const std::optional<std::uint32_t>& forced = afterOverflow ? second : first;
  if (forced) answer.result = *forced;
  if (refused) answer.result = platform::kErrorNotSupported;
  if (answer.result == platform::kErrorBufferOverflow) {
    // The minimum of one entry matters when an overflow is forced without adapters: the caller is
    // then told 640, not 0. Three adapters give 1920.
    answer.requiredSize = static_cast<std::uint32_t>(std::max<std::uint64_t>(needed, kAdapterEntrySize));
  }
  // A forced success may come with a buffer that is too small, so only whole entries that fit go
  // out: three adapters and 1300 bytes give two. The result never exceeds count, which keeps the
  // callers' indexing in range.
  if (answer.result == platform::kErrorSuccess) answer.entries = std::min<std::size_t>(count, bufferSize / kAdapterEntrySize);
  // Any result other than an overflow, a refusal included, makes the next call a first call again.
  afterOverflow = answer.result == platform::kErrorBufferOverflow;
  return answer;
}

std::vector<platform::TcpRow> TcpRows(const std::vector<TcpRowModel>& models, bool sorted) {
  std::vector<TcpRowModel> ordered = models;
  if (sorted) {
    // Sorting has to come before the conversion to network order, which would change the order:
    // port 80 precedes 256, but swapped they are 0x5000 and 0x0001. Rows equal in all four keys
    // keep the order of the model, because the sort is stable.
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
  // The table is a 4-byte count followed by the rows, with room for at least one row even when it
  // is empty. With 20-byte rows, no rows need 24 bytes and three need 64.
  const std::uint64_t needed = std::max<std::uint64_t>(4 + rowSize, 4 + static_cast<std::uint64_t>(rowSize) * models.size());
  if (bufferSize < needed) {
    result.result = platform::kErrorInsufficientBuffer;
    // No rows are handed out with this result, not even those that would fit.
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
    // The overflow flag belongs to the calling thread and to this function alone, so an overflow
    // on another thread or in GetAdaptersAddresses does not select secondResult here.
    const SizedAnswer answer = AdapterAnswer(model.adapters.size(), bufferSize, s.ThisThread().adaptersInfoAfterOverflow,
                                             s.BeginOperation(), model.result, model.secondResult);
    platform::AdaptersInfoResult result;
    result.result = answer.result;
    result.requiredSize = answer.requiredSize;
    for (std::size_t i = 0; i < answer.entries; ++i) {
      const AdapterInfoModel& adapter = model.adapters[i];
      result.adapters.push_back({adapter.name, adapter.address, adapter.ip == 0 ? 0 : NetworkOrder32(adapter.ip)});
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
    const bool injected = s.BeginOperation();
    // A missing export outranks an injected failure, and it leaves the overflow flag as it was.
    // The operation has been counted by then in either case.
    if (!model.available) {
      result.result = kErrorProcNotFound;
    } else {
      const bool ipv4 = family == kAfInet || family == kAfUnspec;
      // Any other address family is treated as a machine without adapters, so its natural answer
      // is ERROR_NO_DATA; the machine's forced results still apply to it.
      const SizedAnswer answer = AdapterAnswer(ipv4 ? model.adapters.size() : 0, bufferSize,
                                               s.ThisThread().adaptersAddressesAfterOverflow, injected, model.result,
                                               model.secondResult);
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
    platform::TcpTableResult result;
    // A refused call keeps the default result and is still traced. The row size of 20 is five
    // 32-bit fields: state, two addresses and two ports.
    if (!s.BeginOperation()) result = TcpAnswer(s.machine.tcp.rows, bufferSize, sorted, 20);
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
    if (s.BeginOperation()) {
      // Refused: ERROR_NOT_SUPPORTED.
    } else if (!s.machine.tcp.extendedAvailable) {
      result.result = kErrorProcNotFound;
    } else {
      // These rows come from their own list, so the two TCP tables can differ. Each row is 24
      // bytes because the owning process id is added to the five fields.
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
    // The lookup is an operation of its own, counted before the machine is asked, so an injected
    // failure makes the export look absent.
    const bool available = !s.BeginOperation() && exported(s.machine);
    TraceLine line("GetProcAddress");
    line.Text("module", "iphlpapi.dll").Text("name", name).Bool("ok", available);
    s.Emit(line);
    return available;
  }

  // The caller must already hold the State's mutex. Locking it again here would not work, since
  // std::mutex is not recursive.
  static void Trace(State& s, const char* op, std::uint32_t bufferSize, bool sorted, const platform::TcpTableResult& result) {
    TraceLine line(op);
    line.Number("size", bufferSize).Bool("sorted", sorted).Number("result", result.result);
    if (result.result == platform::kErrorInsufficientBuffer) line.Number("needed", result.requiredSize);
    line.Number("rows", static_cast<std::int64_t>(result.rows.size()));
    s.Emit(line);
  }
};

}  // namespace

// The one instance is made on the first call and has no data members; what lasts between calls is
// in State.
platform::IpHelper& IpHelperArea() {
  static SimIpHelper ipHelper;
  return ipHelper;
}

}  // namespace vornel::sim::detail
