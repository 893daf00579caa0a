// Recording of the IP Helper tables.
#include "platform/recording/areas.h"
#include "platform/recording/recording.h"

namespace vornel::platform::recording {
namespace {

// Reports the IP Helper table queries and the checks for two functions that may be absent. Each
// query forwards to the backend, writes its own arguments and row count, and hands the event to
// Finish, which adds the return code and required size, decides on failure and records it. Finish
// moves the event out, so it must be the event's last use. A first call with too small a buffer is
// thus filed as no failure, with the size to retry with, while ERROR_NO_DATA is filed as one.
template <typename Result>
void Finish(Event& event, const Result& result) {
  event.Number("result", result.result).Number("requiredSize", result.requiredSize);
  // A buffer too small is the sizing half of the two-call pattern, not a failure.
  event.Failed(result.result != kErrorSuccess && result.result != kErrorBufferOverflow &&
               result.result != kErrorInsufficientBuffer);
  // An event with an answer equals no other in Event::SameAs, so repeated queries stay separate
  // entries even when their fields match.
  event.answer = result;
  Record(std::move(event));
}

class RecordingIpHelper : public IpHelper {
 public:
  explicit RecordingIpHelper(IpHelper& inner) : m_inner(inner) {}

  AdaptersInfoResult GetAdaptersInfo(std::uint32_t bufferSize) override {
    const AdaptersInfoResult result = m_inner.GetAdaptersInfo(bufferSize);
    Event event("GetAdaptersInfo");
    event.Number("size", bufferSize).Number("adapters", static_cast<std::int64_t>(result.adapters.size()));
    Finish(event, result);
    return result;
  }

  // The argument is evaluated before Has runs, so the backend's check is over by the time the
  // event is recorded.
  bool HasGetAdaptersAddresses() override { return Has("GetAdaptersAddresses", m_inner.HasGetAdaptersAddresses()); }

  AdaptersAddressesResult GetAdaptersAddresses(std::uint32_t family, std::uint32_t flags,
                                               std::uint32_t bufferSize) override {
    const AdaptersAddressesResult result = m_inner.GetAdaptersAddresses(family, flags, bufferSize);
    Event event("GetAdaptersAddresses");
    event.Number("family", family).Hex("flags", flags).Number("size", bufferSize);
    event.Number("adapters", static_cast<std::int64_t>(result.adapters.size()));
    Finish(event, result);
    return result;
  }

  TcpTableResult GetTcpTable(std::uint32_t bufferSize, bool sorted) override {
    const TcpTableResult result = m_inner.GetTcpTable(bufferSize, sorted);
    Event event("GetTcpTable");
    event.Number("size", bufferSize).Bool("sorted", sorted).Number("rows", static_cast<std::int64_t>(result.rows.size()));
    Finish(event, result);
    return result;
  }

  bool HasGetExtendedTcpTable() override { return Has("GetExtendedTcpTable", m_inner.HasGetExtendedTcpTable()); }

  TcpTableResult GetExtendedTcpTable(std::uint32_t bufferSize, bool sorted) override {
    const TcpTableResult result = m_inner.GetExtendedTcpTable(bufferSize, sorted);
    Event event("GetExtendedTcpTable");
    event.Number("size", bufferSize).Bool("sorted", sorted).Number("rows", static_cast<std::int64_t>(result.rows.size()));
    Finish(event, result);
    return result;
  }

 private:
  // Whether the function is found in the IP Helper library (GetProcAddress on Windows).
  static bool Has(const char* name, bool found) {
    // Filed under the Windows lookup's name whatever the backend. A missing function makes a
    // failed event, though the caller just gets false.
    Event event("GetProcAddress");
    event.Text("module", "iphlpapi.dll").Text("name", name).Bool("ok", found).Failed(!found);
    Record(std::move(event));
    return found;
  }

  IpHelper& m_inner;
};

}  // namespace

IpHelper& RecordedIpHelper(IpHelper& inner) {
  static RecordingIpHelper ipHelper(inner);
  return ipHelper;
}

}  // namespace vornel::platform::recording
