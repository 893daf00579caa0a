// Capture of the network: the two adapter tables (with the results a simulated table would
// not give by itself), the TCP tables, and the socket library's host name and addresses.
#include "inspect/recorded_machine_state.h"

namespace vornel::inspect {
namespace {

constexpr std::uint64_t kAdapterEntrySize = 640;  // what the simulated table counts an entry as

void TakeAdapters(const Event& e, CaptureState& s, CapturedAdapterTable& table) {
  table.asked = true;
  if (const auto* result = AnswerOf<platform::AdaptersInfoResult>(e)) {
    if (result->result == platform::kErrorSuccess && table.infoAdapters.empty()) table.infoAdapters = result->adapters;
    s.adapterCalls.push_back({&e, &table, result->result});
  } else if (const auto* result = AnswerOf<platform::AdaptersAddressesResult>(e)) {
    if (result->result == platform::kErrorSuccess && table.addressAdapters.empty()) {
      for (const auto& adapter : result->adapters) table.addressAdapters.emplace_back(adapter.operStatus, adapter.address);
    }
    s.adapterCalls.push_back({&e, &table, result->result});
  }
}

void TakeTcp(const Event& e, CapturedMachine& m) {
  m.tcpAsked = true;
  const auto* result = AnswerOf<platform::TcpTableResult>(e);
  if (result == nullptr) return;
  auto& rows = e.op == "GetTcpTable" ? m.tcpRows : m.ownerRows;
  if (result->result == platform::kErrorSuccess) {
    if (!rows) rows = result->rows;
  } else if (result->result != platform::kErrorInsufficientBuffer) {
    m.tcpFailure = result->result;
  }
}

}  // namespace

bool TakeNetworkEvent(const Event& e, CaptureState& s) {
  CapturedMachine& m = s.m;
  const std::string& op = e.op;
  if (op == "GetAdaptersInfo") {
    TakeAdapters(e, s, m.adaptersInfo);
  } else if (op == "GetAdaptersAddresses") {
    TakeAdapters(e, s, m.adaptersAddresses);
  } else if (op == "GetTcpTable" || op == "GetExtendedTcpTable") {
    TakeTcp(e, m);
  } else if (op == "WSAStartup") {
    m.socketsAsked = true;
    if (!m.socketStartup || !*m.socketStartup) m.socketStartup = e.BoolOf("ok");
  } else if (op == "gethostname") {
    m.socketsAsked = true;
    m.hostname.Set(e.BoolOf("ok") ? std::optional<std::string>(e.TextOf("name")) : std::nullopt);
  } else if (op == "gethostbyname") {
    m.socketsAsked = true;
    const auto* addresses = AnswerOf<std::optional<std::vector<std::uint32_t>>>(e);
    m.hostAddresses.Set(addresses ? *addresses : std::nullopt);
  } else {
    return op == "WSACleanup";
  }
  return true;
}

// The simulated table answers from the adapter count and the buffer size; a recorded result
// that differs is forced (the first call's, or the one after an overflow).
void FinishNetwork(CaptureState& s) {
  std::map<const CapturedAdapterTable*, bool> afterOverflow;
  for (const auto& call : s.adapterCalls) {
    CapturedAdapterTable& table = *call.table;
    const std::size_t count = &table == &s.m.adaptersInfo ? table.infoAdapters.size() : table.addressAdapters.size();
    const std::uint64_t needed = count * kAdapterEntrySize;
    const auto size = static_cast<std::uint64_t>(call.event->NumberOf("size"));
    const std::uint32_t expected = count == 0 ? platform::kErrorNoData
                                   : size < needed ? platform::kErrorBufferOverflow
                                                   : platform::kErrorSuccess;
    bool& overflowed = afterOverflow[&table];
    if (call.result != expected) {
      auto& forced = overflowed ? table.secondResult : table.result;
      if (!forced) forced = call.result;
    }
    overflowed = call.result == platform::kErrorBufferOverflow;
  }
}

}  // namespace vornel::inspect
