// Recording of the physical-memory section and the descriptor tables.
#include "platform/recording/areas.h"
#include "platform/recording/recording.h"

namespace vornel::platform::recording {
namespace {

// Wraps the backend's physical-memory section, descriptor-table and low-memory operations. Each
// method calls the backend first, then builds the event from the arguments and the outcome; the
// mapped view and the low-memory bytes go along whole as the event's answer. Unmapping and closing
// go through RecordRelease, the rest through Record. Unsigned keeps a negative status as its
// 32-bit pattern, so that Hex does not receive 0xC0000022 sign-extended to 64 bits.
std::uint32_t Unsigned(NtStatus status) { return static_cast<std::uint32_t>(status); }
// Any value other than Gdt is written as ldt, so a further table would need its own name here.
const char* TableName(DescriptorTable table) { return table == DescriptorTable::Gdt ? "gdt" : "ldt"; }

class RecordingFirmware : public FirmwareAccess {
 public:
  explicit RecordingFirmware(FirmwareAccess& inner) : m_inner(inner) {}

  SectionResult ZwOpenSection(const std::string& name, std::uint32_t access) override {
    const SectionResult result = m_inner.ZwOpenSection(name, access);
    Event event("ZwOpenSection");
    event.Text("name", name).Hex("access", access).Hex("status", Unsigned(result.status));
    // A status with the top bit set is negative and fails, such as 0xC0000022; 0 and the
    // informational 0x40000000 do not.
    event.Failed(result.status < 0);
    Record(std::move(event));
    return result;
  }

  ViewResult ZwMapViewOfSection(Handle section, std::uint64_t offset, std::uint32_t viewSize) override {
    ViewResult result = m_inner.ZwMapViewOfSection(section, offset, viewSize);
    Event event("ZwMapViewOfSection");
    event.Hex("offset", static_cast<std::int64_t>(offset)).Hex("viewSize", viewSize);
    event.Hex("status", Unsigned(result.status)).Number("bytes", static_cast<std::int64_t>(result.view.size()));
    event.Failed(result.status < 0);
    event.answer = result;
    Record(std::move(event));
    return result;
  }

  NtStatus ZwUnmapViewOfSection(std::uint64_t address) override {
    const NtStatus status = m_inner.ZwUnmapViewOfSection(address);
    // The lambda captures by reference, so it may run only while this method is active; status is
    // already set by then.
    RecordRelease([&] {
      Event event("ZwUnmapViewOfSection");
      event.Hex("address", static_cast<std::int64_t>(address)).Hex("status", Unsigned(status));
      return event;
    });
    return status;
  }

  void CloseSection(Handle section) override {
    m_inner.CloseSection(section);
    RecordRelease([&] {
      Event event("CloseHandle");
      // The device recorder closes its handles under the same op name; kind marks this one as a
      // section.
      event.Hex("handle", static_cast<std::int64_t>(section)).Text("kind", "section");
      return event;
    });
  }

  std::optional<std::uint16_t> FindFreeDescriptor(DescriptorTable table) override {
    const auto index = m_inner.FindFreeDescriptor(table);
    Event event("FindFreeDescriptor");
    event.Text("table", TableName(table)).Bool("ok", index.has_value()).Failed(!index);
    if (index) event.Number("index", *index);
    Record(std::move(event));
    return index;
  }

  void DescriptorWrite(DescriptorTable table, std::uint16_t index, const std::array<std::uint8_t, 8>& bytes) override {
    m_inner.DescriptorWrite(table, index, bytes);
    Event event("DescriptorWrite");
    event.Text("table", TableName(table)).Number("index", index).Bytes("bytes", {bytes.begin(), bytes.end()});
    Record(std::move(event));
  }

  std::optional<std::vector<std::uint8_t>> ReadLowMemory9x(std::uint32_t address, std::uint32_t length) override {
    const auto bytes = m_inner.ReadLowMemory9x(address, length);
    Event event("ReadLowMemory9x");
    // The length is the count asked for; the bytes received are in the answer.
    event.Hex("address", address).Number("length", length).Bool("ok", bytes.has_value()).Failed(!bytes);
    event.answer = bytes;
    Record(std::move(event));
    return bytes;
  }

 private:
  FirmwareAccess& m_inner;
};

}  // namespace

FirmwareAccess& RecordedFirmware(FirmwareAccess& inner) {
  static RecordingFirmware firmware(inner);
  return firmware;
}

}  // namespace vornel::platform::recording
