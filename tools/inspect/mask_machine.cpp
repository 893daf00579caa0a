// Where the identifiers of a captured machine are, and their stand-ins put there: volume
// serials; WMI serials, MACs, addresses, the processor id and the computer name (and the MAC
// inside a query text); the CPU serial's leaves 1 and 3; the computer and host names; adapter
// names and the registry keys named after them; adapter tables, TCP rows and host addresses;
// every word of the identify answers; the storage descriptor's serial; the firmware area but
// its makers' signatures; the companion's answer; the device-instance part of network PnP
// identifiers; the library's and the host's folders. What the library's rules read stays as
// they read it: texts keep their length and character classes, an identify record its text
// fields where they were and a valid integrity word, the firmware area its signatures, zero
// bytes and the serial at its fixed place, an address its first number.
#include <cstdio>
#include <cstring>

#include "inspect/mask.h"
#include "text/ascii_text.h"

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

// The CPUID leaves whose registers are the CPU serial ("%08X-%08X-%08X" of leaf 1 EAX and
// leaf 3 EDX, ECX) and the processor id ("%08X%08X" of leaf 1 EDX, EAX).
constexpr const char* kCpuidKinds[2][4] = {{"cpuid.1.eax", "cpuid.1.ebx", "cpuid.1.ecx", "cpuid.1.edx"},
                                           {"cpuid.3.eax", "cpuid.3.ebx", "cpuid.3.ecx", "cpuid.3.edx"}};

bool ParseHex32(const std::string& text, std::uint32_t& value) {
  value = 0;
  for (const char c : text) {
    const int digit = vornel::AsciiHexDigitValue(c);
    if (digit < 0) return false;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return text.size() == 8;
}

// WMI's processor id: leaf 1 EDX and EAX, masked as the leaves themselves are.
std::string MaskProcessorId(const Masker& masker, const std::string& text) {
  std::uint32_t edx = 0, eax = 0;
  if (text.size() != 16 || !ParseHex32(text.substr(0, 8), edx) || !ParseHex32(text.substr(8), eax)) {
    return masker.Text(text, "processorid");
  }
  char masked[17];
  std::snprintf(masked, sizeof masked, "%08X%08X", masker.Number32(edx, kCpuidKinds[0][3]),
                masker.Number32(eax, kCpuidKinds[0][0]));
  return masked;
}

// The text fields of an identify record (two characters a word, the first in the high
// byte): serial number, firmware revision, model number, current media serial number.
struct IdentifyText {
  int first, last;
  const char* kind;
};
constexpr IdentifyText kIdentifyTexts[] = {{10, 19, "serial"}, {23, 26, "revision"}, {27, 46, "model"}, {176, 205, "media"}};
constexpr int kIntegrityWord = 255;
constexpr std::uint16_t kIntegritySignature = 0xA5;

// Each text field masked up to its first zero byte (so a model whose second byte is zero
// keeps it), every other word masked as a number, and an integrity word that had the
// signature keeps it with its checksum made right for the masked words.
void MaskIdentify(const Masker& masker, CapturedIdentify& identify) {
  auto& words = identify.words;
  std::array<bool, 256> text{};
  for (const IdentifyText& field : kIdentifyTexts) {
    std::string value;
    for (int w = field.first; w <= field.last; ++w) {
      value += static_cast<char>(words[w] >> 8);
      value += static_cast<char>(words[w] & 0xFF);
      text[static_cast<std::size_t>(w)] = true;
    }
    const std::size_t end = std::min(value.find('\0'), value.size());
    const std::string masked = masker.Text(value.substr(0, end), field.kind) + value.substr(end);
    for (int w = field.first; w <= field.last; ++w) {
      const std::size_t i = static_cast<std::size_t>(w - field.first) * 2;
      words[w] = static_cast<std::uint16_t>((static_cast<std::uint8_t>(masked[i]) << 8) | static_cast<std::uint8_t>(masked[i + 1]));
    }
  }
  const bool signedRecord = (words[kIntegrityWord] & 0xFF) == kIntegritySignature;
  for (std::size_t w = 0; w < words.size(); ++w) {
    if (!text[w] && !(signedRecord && w == kIntegrityWord)) words[w] = masker.Number16(words[w], "identify");
  }
  if (signedRecord) {
    unsigned sum = kIntegritySignature;
    for (int w = 0; w < kIntegrityWord; ++w) sum += (words[w] & 0xFF) + (words[w] >> 8);
    words[kIntegrityWord] = static_cast<std::uint16_t>(((0x100 - (sum & 0xFF)) & 0xFF) << 8 | kIntegritySignature);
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

// The firmware area the library read, as one view: every signature of a firmware maker stays
// where it is; the serial at the place that belongs to a maker found is masked as a serial;
// every other run of non-zero bytes (a second copy of the serial among them) as an area.
void MaskFirmware(const Masker& masker, std::vector<std::pair<std::uint64_t, Bytes>>& views) {
  if (views.empty()) return;
  constexpr std::uint64_t kStart = 0xF0000, kEnd = 0x100000;
  const struct {
    const char* signature;
    std::uint64_t serialAddress;
  } kMakers[] = {{"Award Modular BIOS", 0xFEC71}, {"American Megatrends Inc", 0xFF478}};
  Bytes area(kEnd - kStart, 0);
  for (const auto& [base, bytes] : views) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (base + i >= kStart && base + i < kEnd) area[base + i - kStart] = bytes[i];
    }
  }
  std::string text(area.begin(), area.end());
  std::vector<bool> done(area.size(), false);
  for (const auto& maker : kMakers) {
    const std::size_t length = std::strlen(maker.signature);
    bool found = false;
    for (std::size_t at = text.find(maker.signature); at != std::string::npos; at = text.find(maker.signature, at + 1)) {
      std::fill(done.begin() + static_cast<std::ptrdiff_t>(at), done.begin() + static_cast<std::ptrdiff_t>(at + length), true);
      found = true;
    }
    if (!found) continue;
    const std::size_t start = static_cast<std::size_t>(maker.serialAddress - kStart);
    std::size_t end = start;
    while (end < text.size() && text[end] != '\0' && !done[end]) ++end;
    const std::string masked = masker.Text(text.substr(start, end - start), "serial");
    std::memcpy(area.data() + start, masked.data(), masked.size());
    std::fill(done.begin() + static_cast<std::ptrdiff_t>(start), done.begin() + static_cast<std::ptrdiff_t>(end), true);
  }
  for (std::size_t i = 0; i < area.size();) {
    if (area[i] == 0 || done[i]) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < area.size() && area[end] != 0 && !done[end]) ++end;
    const std::string masked = masker.Area(text.substr(i, end - i), "firmware");
    std::memcpy(area.data() + i, masked.data(), masked.size());
    i = end;
  }
  views.assign(1, {kStart, std::move(area)});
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
    if (SameName(property, "processorid")) return MaskProcessorId(masker, text);
    if (SameName(property, "csname")) return masker.HostName(text);
    if (SameName(property, "Name")) return masker.AdapterName(masker.MacsInText(text));
    return masker.MacsInText(text);
  };
  if (value.kind == platform::WmiValue::Kind::Text) value.text = mask(value.text);
  if (value.kind == platform::WmiValue::Kind::TextList) {
    for (auto& item : value.list) item = mask(item);
  }
}

// A registry path: each key named after an adapter masked as the adapter's name is.
std::string MaskRegistryPath(const Masker& masker, const std::string& path) {
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = path.find('\\', start);
    out += masker.AdapterName(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    out += '\\';
    start = end + 1;
  }
  return out;
}

void MaskText(std::optional<std::string>& text, std::string (Masker::*mask)(const std::string&) const, const Masker& masker) {
  if (text) text = (masker.*mask)(*text);
}

}  // namespace

void Masker::Apply(CapturedMachine& m) const {
  for (auto& volume : m.volumes) {
    if (volume.info) volume.info->serialNumber = Number32(volume.info->serialNumber, "volume");
  }
  MaskText(m.computerName.value, &Masker::HostName, *this);
  MaskText(m.hostname.value, &Masker::HostName, *this);
  MaskText(m.libraryDirectory.value, &Masker::Path, *this);
  MaskText(m.hostDirectory.value, &Masker::Path, *this);
  for (auto& [leaf, regs] : m.cpuid) {
    if (leaf != 1 && leaf != 3) continue;
    for (std::size_t r = 0; r < 4; ++r) regs[r] = Number32(regs[r], kCpuidKinds[leaf == 1 ? 0 : 1][r]);
  }
  for (auto& key : m.registry) {
    key.path = MaskRegistryPath(*this, key.path);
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
    adapter.adapterName = AdapterName(adapter.adapterName);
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
