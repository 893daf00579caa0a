// Where the serials, MACs and addresses of a captured machine are, and their stand-ins put
// there: volume serials, WMI serial, MAC and address properties (and the MAC inside a query
// text), adapter tables, TCP rows and host addresses, the serial words of identify answers,
// the storage descriptor's serial, the firmware area's serial, the companion's answer and the
// device-instance part of network PnP identifiers.
#include <cstring>

#include "inspect/mask.h"

namespace vornel::inspect {
namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// The 20 serial characters of an identify answer (words 10-19, first character high).
void MaskIdentify(const Masker& masker, CapturedIdentify& identify) {
  std::string serial;
  for (int w = 10; w < 20; ++w) {
    serial += static_cast<char>(identify.words[w] >> 8);
    serial += static_cast<char>(identify.words[w] & 0xFF);
  }
  const std::size_t end = serial.find('\0');
  const std::string masked = masker.Text(serial.substr(0, end), "serial") + serial.substr(end == std::string::npos ? serial.size() : end);
  for (int w = 10; w < 20; ++w) {
    const std::size_t i = static_cast<std::size_t>(w - 10) * 2;
    identify.words[w] = static_cast<std::uint16_t>((static_cast<std::uint8_t>(masked[i]) << 8) | static_cast<std::uint8_t>(masked[i + 1]));
  }
}

void MaskDescriptor(const Masker& masker, Bytes& bytes) {
  if (bytes.size() < 28) return;
  const std::uint32_t offset = bytes[24] | (bytes[25] << 8) | (bytes[26] << 16) | (static_cast<std::uint32_t>(bytes[27]) << 24);
  if (offset == 0 || offset >= bytes.size()) return;
  std::size_t end = offset;
  while (end < bytes.size() && bytes[end] != 0) ++end;
  const std::string masked = masker.Serial(std::string(bytes.begin() + offset, bytes.begin() + static_cast<std::ptrdiff_t>(end)));
  std::memcpy(bytes.data() + offset, masked.data(), masked.size());
}

// The serial text after a firmware maker's signature, at the place that belongs to it.
void MaskFirmware(const Masker& masker, std::vector<std::pair<std::uint64_t, Bytes>>& views) {
  const struct {
    const char* signature;
    std::uint64_t serialAddress;
  } kMakers[] = {{"Award Modular BIOS", 0xFEC71}, {"American Megatrends Inc", 0xFF478}};
  for (auto& [base, bytes] : views) {
    for (const auto& maker : kMakers) {
      const std::string area(bytes.begin(), bytes.end());
      if (area.find(maker.signature) == std::string::npos) continue;
      if (maker.serialAddress < base || maker.serialAddress >= base + bytes.size()) continue;
      const std::size_t start = static_cast<std::size_t>(maker.serialAddress - base);
      std::size_t end = start;
      while (end < bytes.size() && bytes[end] != 0) ++end;
      const std::string masked = masker.Text(area.substr(start, end - start), "serial");
      std::memcpy(bytes.data() + start, masked.data(), masked.size());
    }
  }
}

std::string MaskCompanionAnswer(const Masker& masker, const std::string& answer) {
  std::string out;
  std::size_t start = 0;
  while (start <= answer.size()) {
    const std::size_t end = std::min(answer.find(';', start), answer.size());
    const std::string field = answer.substr(start, end - start);
    const std::string macs = masker.MacsInText(field);
    out += macs != field ? macs : masker.Text(field, "companion");
    if (end == answer.size()) break;
    out += ';';
    start = end + 1;
  }
  return out;
}

void MaskWmiValue(const Masker& masker, const std::string& property, platform::WmiValue& value) {
  auto mask = [&](const std::string& text) {
    if (SameName(property, "SerialNumber")) return masker.Serial(text);
    if (SameName(property, "IPAddress")) return masker.AddressesInText(text);
    return masker.MacsInText(text);
  };
  if (value.kind == platform::WmiValue::Kind::Text) value.text = mask(value.text);
  if (value.kind == platform::WmiValue::Kind::TextList) {
    for (auto& item : value.list) item = mask(item);
  }
}

}  // namespace

void Masker::Apply(CapturedMachine& m) const {
  for (auto& volume : m.volumes) {
    if (volume.info) volume.info->serialNumber = Number32(volume.info->serialNumber, "volume");
  }
  for (auto& key : m.registry) {
    for (auto& [name, value] : key.values) {
      if (!SameName(name, "PnpInstanceID") || value.data.empty()) continue;
      std::string text(value.data.begin(), value.data.end());
      const std::size_t cut = text.rfind('\\');
      if (cut == std::string::npos) continue;
      const std::size_t end = text.find('\0', cut);
      const std::string tail = text.substr(cut + 1, end == std::string::npos ? std::string::npos : end - cut - 1);
      text.replace(cut + 1, tail.size(), Text(tail, "device"));
      value.data.assign(text.begin(), text.end());
    }
  }
  for (auto& [text, query] : m.wmi.queries) {
    text = MacsInText(text);
    for (auto& object : query.objects) {
      for (auto& [name, property] : object.properties) MaskWmiValue(*this, name, property.value);
    }
  }
  for (auto& adapter : m.adaptersInfo.infoAdapters) {
    adapter.address = Mac(adapter.address);
    adapter.ipAddress = Ipv4(adapter.ipAddress);
  }
  for (auto& adapter : m.adaptersAddresses.addressAdapters) adapter.second = Mac(adapter.second);
  for (auto* rows : {&m.tcpRows, &m.ownerRows}) {
    if (!*rows) continue;
    for (auto& row : **rows) {
      row.localAddress = Ipv4(row.localAddress);
      row.remoteAddress = Ipv4(row.remoteAddress);
    }
  }
  if (m.hostAddresses.value) {
    for (auto& address : *m.hostAddresses.value) address = Ipv4(address);
  }
  for (auto& device : m.devices) {
    for (auto* identify : {&device.identify, &device.packetIdentify}) {
      if (*identify) MaskIdentify(*this, **identify);
    }
    for (auto& [number, identify] : device.targets) MaskIdentify(*this, identify);
    if (device.storageQuery) MaskDescriptor(*this, device.storageQuery->second);
  }
  MaskFirmware(*this, m.views);
  if (m.pluginAnswer) m.pluginAnswer = MaskCompanionAnswer(*this, *m.pluginAnswer);
}

}  // namespace vornel::inspect
