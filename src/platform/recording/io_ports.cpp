// Recording of the IDE port accesses.
#include "platform/recording/areas.h"
#include "platform/recording/recording.h"

namespace vornel::platform::recording {
namespace {

class RecordingIoPorts : public IoPorts {
 public:
  explicit RecordingIoPorts(IoPorts& inner) : m_inner(inner) {}

  std::uint32_t PortIn(std::uint16_t port, int width) override {
    const std::uint32_t value = m_inner.PortIn(port, width);
    Event event("PortIn");
    event.Hex("port", port).Number("width", width).Hex("value", value);
    Record(std::move(event));
    return value;
  }

  void PortOut(std::uint16_t port, int width, std::uint32_t value) override {
    m_inner.PortOut(port, width, value);
    Event event("PortOut");
    event.Hex("port", port).Number("width", width).Hex("value", value);
    Record(std::move(event));
  }

  // Where the port routine lives: not a system call, passed on unrecorded.
  std::uint32_t PortRoutineAddress() override { return m_inner.PortRoutineAddress(); }

 private:
  IoPorts& m_inner;
};

}  // namespace

IoPorts& RecordedIoPorts(IoPorts& inner) {
  static RecordingIoPorts ports(inner);
  return ports;
}

}  // namespace vornel::platform::recording
