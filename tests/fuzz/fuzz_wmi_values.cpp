// Fuzz target: the WMI values the library reads, as a WMI provider could hand them over:
// texts of any bytes and length (zeros inside, thousands of bytes), lists of texts, nulls,
// booleans, integers, kinds the rules do not read, per-property result codes and CIM types,
// enumerators that time out. The bytes describe the objects of each of the seven queries; every
// export then runs over the snapshot they make, and no export may crash, write past its
// buffer or leave anything acquired.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "vornel/vornel.h"
#include "wmi/wmi_catalogue.h"
#include "wmi/wmi_snapshot.h"

namespace {

using vornel::platform::WmiValue;

// Reads the input front to back; zeros once it is used up.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  std::uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  std::uint32_t Word() { return Byte() | (Byte() << 8) | (Byte() << 16) | (static_cast<std::uint32_t>(Byte()) << 24); }
  std::string Text() {
    // Up to 239 bytes, or 1 to 16 KiB for the long values.
    const std::uint8_t first = Byte();
    const std::size_t length = first < 0xF0 ? first : (first - 0xEF) * std::size_t{1024};
    std::string text;
    for (std::size_t i = 0; i < length && m_at < m_size; ++i) text += static_cast<char>(Byte());
    if (text.size() < length && first >= 0xF0) text.append(length - text.size(), 'A');
    return text;
  }
  bool Done() const { return m_at >= m_size; }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

constexpr vornel::platform::HResult kResults[] = {0, 0, 0, 1, static_cast<vornel::platform::HResult>(0x80041002u),
                                                  static_cast<vornel::platform::HResult>(0x80004005u)};

vornel::sim::WmiPropertyModel Property(Bytes& in) {
  vornel::sim::WmiPropertyModel property;
  const std::uint8_t kind = in.Byte();
  property.hr = kResults[(kind >> 4) % 6];
  WmiValue& value = property.value;
  switch (kind % 8) {
    case 0: case 1: value.kind = WmiValue::Kind::Text; value.text = in.Text(); break;
    case 2: value.kind = WmiValue::Kind::Bool; value.truth = in.Byte() & 1; break;
    case 3: value.kind = WmiValue::Kind::Int32; value.integer = static_cast<std::int32_t>(in.Word()); break;
    case 4: {
      value.kind = WmiValue::Kind::TextList;
      const int count = in.Byte() % 6;
      for (int i = 0; i < count; ++i) value.list.push_back(in.Text());
      break;
    }
    case 5: value.kind = WmiValue::Kind::Null; break;
    case 6: value.kind = WmiValue::Kind::Other; break;
    default: value.kind = WmiValue::Kind::Empty; break;
  }
  const std::uint8_t cim = in.Byte();
  property.cimType = cim < 0x80 ? 0x2008 : cim < 0xC0 ? 8 : static_cast<std::int32_t>(in.Word());
  return property;
}

// The property names each query asks for, and a name no query asks for.
const std::vector<std::vector<const char*>> kProperties = {
    {"MACAddress", "NetConnectionStatus", "Name", "PhysicalAdapter"},
    {"SerialNumber", "ReleaseDate"},
    {"IPAddress"},
    {"name", "processorid"},
    {"csname"},
    {"manufacturer", "model"},
    {"SerialNumber", "deviceid"},
};

vornel::sim::Machine MachineOf(Bytes& in) {
  vornel::sim::Machine machine;
  machine.wmi.connect = vornel::sim::WmiConnectStage::Ok;
  std::string connectedMac;
  for (std::size_t q = 0; q < kProperties.size(); ++q) {
    vornel::sim::WmiQueryModel query;
    const std::uint8_t shape = in.Byte();
    const int objects = shape % 4;
    for (int o = 0; o < objects; ++o) {
      vornel::sim::WmiObjectModel object;
      for (const char* name : kProperties[q]) {
        vornel::sim::WmiPropertyModel property = Property(in);
        if (property.value.kind == WmiValue::Kind::Empty) continue;  // absent: WBEM_E_NOT_FOUND
        if (q == 0 && connectedMac.empty() && property.value.kind == WmiValue::Kind::Text) connectedMac = property.value.text;
        object.properties.emplace_back(name, property);
      }
      query.objects.push_back(object);
    }
    if (shape & 0x10) query.next = {0, 0x40004, 0};  // a timed-out Next between objects
    if (shape & 0x20) query.next.push_back(static_cast<vornel::platform::HResult>(0x80041001u));
    const std::string text = q == 2 ? vornel::WmiAdapterConfigurationQuery(connectedMac) : vornel::kWmiQueryTexts[q];
    machine.wmi.queries[text] = query;
  }
  return machine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  vornel::sim::ScopedMachine machine(MachineOf(in));
  vornel::WmiResetSnapshot();
  using TextExport = int32_t (*)(char*, int32_t);
  for (const TextExport call : {DLL_VN_GetVornel, DLL_VN_GetHDDInfo, DLL_VN_GetCPUSerial, DLL_VN_GetLocalIP,
                                DLL_VN_GetBIOSSerial, DLL_VN_GetBiosDate, DLL_VN_GetMACAddressNetBios,
                                DLL_VN_GetCpuBrand, DLL_VN_GetComputerName, DLL_VN_GetMachineCode}) {
    for (const int32_t bufferSize : {4096, 9}) {
      std::vector<char> buffer(static_cast<std::size_t>(bufferSize) + 16, static_cast<char>(0xCC));
      const int32_t length = call(buffer.data(), bufferSize);
      if (length < 0) std::abort();
      for (std::size_t i = static_cast<std::size_t>(bufferSize); i < buffer.size(); ++i) {
        if (buffer[i] != static_cast<char>(0xCC)) std::abort();
      }
    }
  }
  std::vector<char> mac(4096 + 16, static_cast<char>(0xCC));
  DLL_VN_GetMACInfo(mac.data(), 4096, 0xF7);
  for (std::size_t i = 4096; i < mac.size(); ++i) {
    if (mac[i] != static_cast<char>(0xCC)) std::abort();
  }
  if (!vornel::sim::CountBalance().Zero()) std::abort();
  return 0;
}
