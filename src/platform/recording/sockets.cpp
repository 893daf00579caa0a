// Recording of the socket library's start-up, host name and host addresses.
#include "platform/recording/areas.h"
#include "platform/recording/recording.h"

namespace vornel::platform::recording {
namespace {

// Forwards socket start-up, clean-up and name lookups to the wrapped backend, then files what was
// asked and what came back. The backend runs first in each method, so the event can carry the
// outcome; a false or empty result is filed as a failure.
class RecordingSockets : public Sockets {
 public:
  explicit RecordingSockets(Sockets& inner) : m_inner(inner) {}

  bool WSAStartup(std::uint16_t version) override {
    const bool started = m_inner.WSAStartup(version);
    Event event("WSAStartup");
    event.Hex("version", version).Bool("ok", started).Failed(!started);
    Record(std::move(event));
    return started;
  }

  void WSACleanup() override {
    m_inner.WSACleanup();
    // Clean-up can run from a scoped owner's destructor, so its event takes the path that swallows
    // exceptions.
    RecordRelease([] { return Event("WSACleanup"); });
  }

  std::optional<std::string> gethostname(std::uint32_t size) override {
    const auto name = m_inner.gethostname(size);
    Event event("gethostname");
    event.Number("size", size).Bool("ok", name.has_value()).Failed(!name);
    if (name) event.Text("name", *name);
    Record(std::move(event));
    return name;
  }

  std::optional<std::vector<std::uint32_t>> gethostbyname(const std::string& name) override {
    const auto addresses = m_inner.gethostbyname(name);
    Event event("gethostbyname");
    event.Text("name", name).Bool("ok", addresses.has_value()).Failed(!addresses);
    // The field gives the count, and the addresses themselves are in the answer. An empty list
    // files 0 and is not a failure.
    if (addresses) event.Number("addresses", static_cast<std::int64_t>(addresses->size()));
    event.answer = addresses;
    Record(std::move(event));
    return addresses;
  }

 private:
  Sockets& m_inner;
};

}  // namespace

Sockets& RecordedSockets(Sockets& inner) {
  static RecordingSockets sockets(inner);
  return sockets;
}

}  // namespace vornel::platform::recording
