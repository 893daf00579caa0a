// Physical memory and descriptor tables of the simulated machine. The firmware area
// 0xF0000..0xFFFFF comes from the machine; other physical bytes read as zero. Each table has
// one fixed free entry, when the machine says it has one.
#include "platform/sim/backend.h"
#include "platform/sim/sim_state.h"

namespace vornel::sim::detail {
namespace {

using platform::NtStatus;

// Simulates opening, mapping, unmapping and closing the physical memory section, reading low
// memory directly, and finding and writing descriptor table entries. The calls share one State
// under its mutex: a section handle is needed to map, a mapped view is recorded in s.views for the
// later unmap, and written descriptors live in s.descriptors. Whatever is obtained is reported
// with Acquired and given back with Released, so the two must stay paired. The calls that give
// something back cannot be refused by an injected failure.
constexpr NtStatus kStatusInvalidHandle = static_cast<NtStatus>(0xC0000008u);
constexpr NtStatus kStatusNotMappedView = static_cast<NtStatus>(0xC0000019u);
constexpr NtStatus kStatusInvalidViewSize = static_cast<NtStatus>(0xC000001Fu);
constexpr NtStatus kStatusMappedAlignment = static_cast<NtStatus>(0xC0000220u);
constexpr std::uint32_t kSectionMapRead = 4;
constexpr std::uint32_t kLargestView = 1u << 24;
constexpr std::uint64_t kOneMegabyte = 0x100000;

// Fixed free entries: the first the searches of the library can reach in each table.
constexpr std::uint16_t kFreeGdtIndex = 5;
constexpr std::uint16_t kFreeLdtIndex = 8;

// The upper bound is exclusive, and the index is relative to the start of the area: 0xF0010 reads
// area[0x10], while 0x100000 already reads as zero.
std::uint8_t PhysicalByte(const Machine& machine, std::uint64_t address) {
  if (address >= kFirmwareAreaStart && address < kFirmwareAreaStart + kFirmwareAreaSize) {
    return machine.physicalMemory.area[address - kFirmwareAreaStart];
  }
  return 0;
}

const char* TableName(platform::DescriptorTable table) {
  return table == platform::DescriptorTable::Gdt ? "gdt" : "ldt";
}

class SimFirmware : public platform::FirmwareAccess {
 public:
  platform::SectionResult ZwOpenSection(const std::string& name, std::uint32_t access) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    platform::SectionResult result;
    // The order of the tests decides which status wins: an injected refusal, then a wrong name
    // (compared exactly, case included), then the machine's own openStatus, and last an access
    // mask without the map-read bit.
    if (s.BeginOperation()) {
      result.status = platform::kStatusAccessDenied;
    } else if (name != "\\Device\\PhysicalMemory") {
      result.status = platform::kStatusObjectNameNotFound;
    } else if (!s.machine.physicalMemory.readable) {
      result.status = s.machine.physicalMemory.openStatus;
    } else if ((access & kSectionMapRead) == 0) {
      result.status = platform::kStatusAccessDenied;
    } else {
      HandleEntry entry;
      entry.kind = HandleKind::Section;
      entry.name = name;
      result.status = platform::kStatusSuccess;
      result.section = s.AddHandle(entry);
    }
    TraceLine line("ZwOpenSection");
    line.Text("name", name).Number("access", access).Number("status", result.status);
    s.Emit(line);
    // The count follows the handle, not the status, because openStatus is whatever the machine
    // supplies and comes without a handle.
    if (result.section != platform::kNoHandle) s.Acquired(Held::Section);
    return result;
  }

  platform::ViewResult ZwMapViewOfSection(platform::Handle section, std::uint64_t offset, std::uint32_t viewSize) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    platform::ViewResult result;
    if (s.BeginOperation()) {
      result.status = platform::kStatusAccessDenied;
    } else if (s.FindHandle(section, HandleKind::Section) == nullptr) {
      result.status = kStatusInvalidHandle;
    } else if (viewSize == 0 || viewSize > kLargestView || offset + viewSize > (1ull << 32)) {
      // Size is tested before alignment, so an empty view at a misaligned offset reports the size.
      result.status = kStatusInvalidViewSize;
    } else if (offset % s.machine.pageSize != 0) {
      result.status = kStatusMappedAlignment;
    } else {
      result.status = platform::kStatusSuccess;
      result.base = s.nextViewBase;
      // The caller gets a copy of the bytes as they are now. The base is just a number by which
      // ZwUnmapViewOfSection later finds the view.
      result.view.resize(viewSize);
      for (std::uint32_t i = 0; i < viewSize; ++i) result.view[i] = PhysicalByte(s.machine, offset + i);
      // The record is what makes the view unmappable. The step that follows rounds the size up to
      // 64 KiB: 0x1000 bytes advance the base by 0x10000, and 0x10001 bytes by 0x20000. Recorded
      // views therefore do not overlap, and an address belongs to at most one of them.
      s.views.push_back({result.base, offset, viewSize});
      // The next view lies after this one, on an allocation boundary (64 KiB) as Windows
      // places views.
      s.nextViewBase += (static_cast<std::uint64_t>(viewSize) + 0xFFFF) & ~std::uint64_t{0xFFFF};
    }
    TraceLine line("ZwMapViewOfSection");
    line.Number("offset", static_cast<std::int64_t>(offset)).Number("viewSize", viewSize).Number("status", result.status);
    s.Emit(line);
    if (result.status == platform::kStatusSuccess) s.Acquired(Held::View);
    return result;
  }

  // Unmaps by an address inside the view; the trace names the physical offset that address
  // shows (the address itself when it lies in no view).
  NtStatus ZwUnmapViewOfSection(std::uint64_t address) noexcept override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.BeginInfallible();
    NtStatus status = kStatusNotMappedView;
    std::uint64_t shown = address;
    for (auto view = s.views.begin(); view != s.views.end(); ++view) {
      if (address >= view->base && address < view->base + view->size) {
        // This must be worked out before the erase, which invalidates the iterator. For a view of
        // offset 0xF0000, an address 0x10 past its base shows as 0xF0010.
        shown = view->offset + (address - view->base);
        s.views.erase(view);
        status = platform::kStatusSuccess;
        break;
      }
    }
    // An address in no view is reported too, with false, so that the unmatched call is not taken
    // for a real release.
    s.Released(Held::View, status == platform::kStatusSuccess);
    TraceLine line("ZwUnmapViewOfSection");
    line.Number("offset", static_cast<std::int64_t>(shown)).Number("status", status);
    s.Emit(line);
    return status;
  }

  void CloseSection(platform::Handle section) noexcept override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.BeginInfallible();
    TraceLine line("CloseHandle");
    if (const HandleEntry* entry = s.FindHandle(section, HandleKind::Section)) {
      line.Text("name", entry->name);
      // Only the handle goes. Views mapped through this section stay in s.views until they are
      // unmapped themselves.
      s.handles.erase(section);
      s.Released(Held::Section, true);
    } else {
      line.Hex("handle", static_cast<std::uint32_t>(section)).Bool("unknown", true);
      s.Released(Held::Section, false);
    }
    s.Emit(line);
  }

  std::optional<std::uint16_t> FindFreeDescriptor(platform::DescriptorTable table) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    const bool gdt = table == platform::DescriptorTable::Gdt;
    std::optional<std::uint16_t> index;
    // BeginOperation stands first so that the call is counted whatever the table says. The search
    // does not look at s.descriptors, so the same index is returned even after that entry has been
    // written.
    if (!s.BeginOperation() && (gdt ? s.machine.descriptorTables.gdtFree : s.machine.descriptorTables.ldtFree)) {
      index = gdt ? kFreeGdtIndex : kFreeLdtIndex;
    }
    TraceLine line("FindFreeDescriptor");
    line.Text("table", TableName(table)).Bool("ok", index.has_value());
    if (index) line.Number("index", *index);
    s.Emit(line);
    return index;
  }

  // Eight zero bytes free the entry and anything else fills it, so the caller gives an entry back
  // by writing zeros.
  void DescriptorWrite(platform::DescriptorTable table, std::uint16_t index, const std::array<std::uint8_t, 8>& bytes) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.BeginInfallible();
    const auto key = std::make_pair(static_cast<int>(table), index);
    bool zero = true;
    for (const std::uint8_t b : bytes) zero = zero && b == 0;
    bool written = false;
    if (zero) {
      // Clearing an entry that was not filled releases nothing, since nothing was acquired for it.
      if (s.descriptors.erase(key) != 0) s.Released(Held::Descriptor, true);
    } else {
      // emplace leaves an existing entry alone and returns false, so the next line replaces the
      // bytes. written then stays false, and an entry rewritten several times is still acquired
      // once.
      written = s.descriptors.emplace(key, bytes).second;
      if (!written) s.descriptors[key] = bytes;
    }
    TraceLine line("DescriptorWrite");
    line.Text("table", TableName(table)).Number("index", index).HexBytes("bytes", bytes.data(), bytes.size());
    s.Emit(line);
    if (written) s.Acquired(Held::Descriptor);
  }

  std::optional<std::vector<std::uint8_t>> ReadLowMemory9x(std::uint32_t address, std::uint32_t length) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::optional<std::vector<std::uint8_t>> bytes;
    // The sum is made in 64 bits so that a high address cannot wrap round to a low one. The end
    // may touch 1 MiB but not pass it: 0xF0000 with length 0x10000 is read, one byte more is
    // refused. Length 0 within the range gives an empty vector, not a missing one.
    if (!s.BeginOperation() && s.machine.physicalMemory.readable && static_cast<std::uint64_t>(address) + length <= kOneMegabyte) {
      bytes.emplace(length);
      for (std::uint32_t i = 0; i < length; ++i) (*bytes)[i] = PhysicalByte(s.machine, static_cast<std::uint64_t>(address) + i);
    }
    TraceLine line("ReadLowMemory");
    line.Number("address", address).Number("length", length).Bool("ok", bytes.has_value());
    s.Emit(line);
    return bytes;
  }
};

}  // namespace

platform::FirmwareAccess& FirmwareArea() {
  static SimFirmware firmware;
  return firmware;
}

}  // namespace vornel::sim::detail
