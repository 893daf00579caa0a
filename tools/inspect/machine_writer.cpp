// The machine-file writer: each captured field in the form the machine-file reader takes, so
// vornel-sim gives the library the answers it was given here.
#include "inspect/machine_writer.h"

#include <cstdio>

namespace vornel::inspect {
namespace {

std::string Number(std::uint64_t value) { return std::to_string(value); }
std::string Signed(std::int64_t value) { return std::to_string(value); }
std::string Bool(bool value) { return value ? "true" : "false"; }

std::string Hex8(std::uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// "0x%08X" of a signed result, as the reader takes both spellings.
std::string Result(std::int32_t value) { return "\"" + Hex32(static_cast<std::uint32_t>(value)) + "\""; }

// Members of one JSON object, joined when it is closed.
class Object {
 public:
  Object& Add(const std::string& name, const std::string& json) {
    m_members.push_back(Quote(name) + ":" + json);
    return *this;
  }
  std::string Close(const std::string& indent = "") const {
    if (m_members.empty()) return "{}";
    if (indent.empty()) {
      std::string text = "{";
      for (std::size_t i = 0; i < m_members.size(); ++i) text += (i ? "," : "") + m_members[i];
      return text + "}";
    }
    std::string text = "{\n";
    for (std::size_t i = 0; i < m_members.size(); ++i) text += indent + m_members[i] + (i + 1 < m_members.size() ? ",\n" : "\n");
    return text + indent.substr(2) + "}";
  }
  bool Empty() const { return m_members.empty(); }

 private:
  std::vector<std::string> m_members;
};

std::string Array(const std::vector<std::string>& items) {
  std::string text = "[";
  for (std::size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + items[i];
  return text + "]";
}

std::string Nullable(const std::optional<std::string>& text) { return text ? Quote(*text) : "null"; }

// A directory of the file tree as the machine file writes it: Windows separators, ending with one.
std::string WindowsDirectory(std::string directory) {
  for (char& c : directory) {
    if (c == '/') c = '\\';
  }
  if (directory.empty() || directory.back() != '\\') directory += '\\';
  return directory;
}

std::string Dotted(std::uint32_t networkOrder) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(&networkOrder);
  return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}

std::uint16_t Port(std::uint32_t networkOrderPort) {
  return static_cast<std::uint16_t>(((networkOrderPort & 0xFF) << 8) | ((networkOrderPort >> 8) & 0xFF));
}

std::string GuidText(const platform::Guid& guid) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.data1, guid.data2, guid.data3,
                guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5], guid.data4[6],
                guid.data4[7]);
  return text;
}

std::string Volumes(const CapturedMachine& m) {
  std::vector<std::string> items;
  for (const CapturedVolume& v : m.volumes) {
    Object volume;
    volume.Add("root", Quote(v.root));
    if (v.type) volume.Add("type", Number(*v.type));
    if (v.info) {
      volume.Add("label", Quote(v.info->label)).Add("serial", "\"" + Hex32(v.info->serialNumber) + "\"");
      if (v.fileSystemKnown) volume.Add("fileSystem", Quote(v.info->fileSystemName));
    }
    if (v.infoFailed) volume.Add("volumeInfoFails", "true");
    if (v.totalBytes) volume.Add("totalBytes", Number(*v.totalBytes));
    if (v.freeSpaceFailed) volume.Add("freeSpaceFails", "true");
    items.push_back(volume.Close());
  }
  return Array(items);
}

std::string RegistryValueJson(const CapturedRegistryValue& value) {
  Object json;
  if (value.type == platform::kRegSz && !value.data.empty() && value.data.back() == 0) {
    json.Add("sz", Quote(std::string(value.data.begin(), value.data.end() - 1)));
  } else if (value.type == platform::kRegDword && value.data.size() == 4) {
    const std::uint32_t n = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                            (static_cast<std::uint32_t>(value.data[3]) << 24);
    json.Add("dword", "\"" + Hex32(n) + "\"");
  } else {
    json.Add("bin", Quote(LowerHex(value.data)));
  }
  return json.Close();
}

std::string Registry(const CapturedMachine& m) {
  Object keys;
  for (const auto& key : m.registry) {
    Object values;
    for (const auto& [name, value] : key.values) values.Add(name, RegistryValueJson(value));
    keys.Add(key.path, values.Close());
  }
  return keys.Close("    ");
}

std::string WmiProperty(const platform::WmiPropertyResult& property, bool cimTypeAsked) {
  using Kind = platform::WmiValue::Kind;
  Object json;
  const platform::WmiValue& v = property.value;
  if (property.hr < 0) {
    json.Add("null", "true");
  } else {
    switch (v.kind) {
      case Kind::Text: json.Add("text", Quote(v.text)); break;
      case Kind::Bool: json.Add("bool", Bool(v.truth)); break;
      case Kind::Int32: json.Add("int", Signed(v.integer)); break;
      case Kind::Null: json.Add("null", "true"); break;
      case Kind::TextList: {
        std::vector<std::string> items;
        for (const auto& item : v.list) items.push_back(Quote(item));
        json.Add("list", Array(items));
        break;
      }
      default: json.Add("other", "true"); break;
    }
  }
  if (property.hr != 0) json.Add("hr", Result(property.hr));
  if (cimTypeAsked) json.Add("cimType", Signed(property.cimType));
  return json.Close();
}

std::string Wmi(const CapturedWmi& wmi) {
  Object json;
  json.Add("connect", Quote(wmi.connect));
  if (wmi.connectFailuresFirst != 0) json.Add("connectFailuresFirst", Number(wmi.connectFailuresFirst));
  Object queries;
  for (const auto& [text, query] : wmi.queries) {
    Object answer;
    if (query.refuse) answer.Add("refuse", Result(*query.refuse));
    if (query.noEnumerator) answer.Add("noEnumerator", "true");
    std::vector<std::string> objects;
    for (const auto& object : query.objects) {
      Object properties;
      for (std::size_t i = 0; i < object.properties.size(); ++i) {
        properties.Add(object.properties[i].first, WmiProperty(object.properties[i].second, object.cimTypeAsked[i]));
      }
      objects.push_back(properties.Close());
    }
    if (!objects.empty()) answer.Add("objects", Array(objects));
    if (query.unusualNext) {
      std::vector<std::string> next;
      for (const auto hr : query.next) next.push_back(Result(hr));
      answer.Add("next", Array(next));
    }
    queries.Add(text, answer.Close());
  }
  json.Add("queries", queries.Close("      "));
  return json.Close("    ");
}

std::string AdaptersInfo(const CapturedAdapterTable& table) {
  Object json;
  std::vector<std::string> adapters;
  for (const auto& adapter : table.infoAdapters) {
    Object json;
    json.Add("name", Quote(adapter.adapterName)).Add("address", Quote(LowerHex(adapter.address)));
    if (adapter.ipAddress != 0) json.Add("ip", Quote(Dotted(adapter.ipAddress)));
    adapters.push_back(json.Close());
  }
  json.Add("adapters", Array(adapters));
  if (table.result) json.Add("result", Number(*table.result));
  if (table.secondResult) json.Add("secondResult", Number(*table.secondResult));
  return json.Close();
}

std::string AdaptersAddresses(const CapturedAdapterTable& table, std::optional<bool> available) {
  Object json;
  if (available) json.Add("available", Bool(*available));
  std::vector<std::string> adapters;
  for (const auto& [status, address] : table.addressAdapters) {
    adapters.push_back(Object().Add("operStatus", Number(status)).Add("address", Quote(LowerHex(address))).Close());
  }
  json.Add("adapters", Array(adapters));
  if (table.result) json.Add("result", Number(*table.result));
  if (table.secondResult) json.Add("secondResult", Number(*table.secondResult));
  return json.Close();
}

std::string TcpRows(const std::vector<platform::TcpRow>& rows, bool owner) {
  std::vector<std::string> items;
  for (const auto& row : rows) {
    Object json;
    json.Add("local", Quote(Dotted(row.localAddress) + ":" + std::to_string(Port(row.localPort))));
    json.Add("remote", Quote(Dotted(row.remoteAddress) + ":" + std::to_string(Port(row.remotePort))));
    json.Add("state", Number(row.state));
    if (owner) json.Add("pid", Number(row.owningPid));
    items.push_back(json.Close());
  }
  return Array(items);
}

std::string Identify(const CapturedIdentify& identify) {
  Object json;
  if (!identify.ok) return json.Add("ok", "false").Close();
  std::vector<std::string> words;
  for (const auto w : identify.words) words.push_back(Number(w));
  return json.Add("words", Array(words)).Close();
}

std::string Devices(const CapturedMachine& m) {
  Object devices;
  for (const CapturedDevice& d : m.devices) {
    if (!d.openedReadWrite && !d.openedNoAccess) continue;  // a device that never opened is left out
    Object json;
    if (d.refusedReadWrite || d.refusedNoAccess) {
      std::vector<std::string> forms;
      if (d.openedReadWrite) forms.push_back("\"rw\"");
      if (d.openedNoAccess) forms.push_back("\"none\"");
      json.Add("openAccess", Array(forms));
    }
    if (d.smartVersion) {
      json.Add("smartVersion", Object().Add("ok", Bool(d.smartVersion->first)).Add("deviceMap", "\"" + Hex8(d.smartVersion->second) + "\"").Close());
    }
    if (d.identify) json.Add("identify", Identify(*d.identify));
    if (d.packetIdentify) json.Add("packetIdentify", Identify(*d.packetIdentify));
    if (d.storageQuery) {
      Object query;
      query.Add("ok", Bool(d.storageQuery->first));
      if (d.storageQuery->first) query.Add("bytes", Quote(LowerHex(d.storageQuery->second)));
      json.Add("storageQuery", query.Close());
    }
    if (!d.targets.empty()) {
      Object targets;
      for (const auto& [number, identify] : d.targets) {
        Object target;
        target.Add("ok", Bool(identify.ok));
        if (identify.ok) target.Add("identify", Identify(identify));
        targets.Add(std::to_string(number), target.Close());
      }
      json.Add("targets", targets.Close());
    }
    devices.Add(d.name, json.Close());
  }
  return devices.Close("    ");
}

// The bytes of the firmware area the library read, as runs of non-zero bytes over a zero fill.
std::string PhysicalMemory(const CapturedMachine& m) {
  Object json;
  if (m.views.empty()) {
    json.Add("readable", "false");
    if (m.sectionFailure) json.Add("openStatus", Result(*m.sectionFailure));
    return json.Close();
  }
  constexpr std::uint64_t kStart = 0xF0000, kEnd = 0x100000;
  std::vector<std::uint8_t> area(kEnd - kStart, 0);
  for (const auto& [offset, bytes] : m.views) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const std::uint64_t address = offset + i;
      if (address >= kStart && address < kEnd) area[address - kStart] = bytes[i];
    }
  }
  std::vector<std::string> writes;
  for (std::size_t i = 0; i < area.size();) {
    if (area[i] == 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    // A run goes on over short gaps of zeros, which keeps the list short.
    while (end < area.size()) {
      std::size_t gap = end;
      while (gap < area.size() && area[gap] == 0 && gap - end < 16) ++gap;
      if (gap >= area.size() || area[gap] == 0) break;
      end = gap + 1;
      while (end < area.size() && area[end] != 0) ++end;
    }
    const Bytes run(area.begin() + static_cast<std::ptrdiff_t>(i), area.begin() + static_cast<std::ptrdiff_t>(end));
    writes.push_back(Object().Add("address", "\"" + Hex32(static_cast<std::uint32_t>(kStart + i)) + "\"").Add("hex", Quote(LowerHex(run))).Close());
    i = end;
  }
  json.Add("readable", "true").Add("fill", "0").Add("writes", Array(writes));
  return json.Close();
}

}  // namespace

std::string Quote(const std::string& bytes) {
  std::string out = "\"";
  for (const unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    }
  }
  return out + "\"";
}

std::string Hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

std::string LowerHex(const Bytes& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const auto b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

std::string WriteMachineFile(const CapturedMachine& m, const std::string& comment) {
  Object root;
  root.Add("comment", Quote(comment));
  if (m.platform.asked) root.Add("platform", m.platform.value ? Number(*m.platform.value) : "null");
  if (m.systemDirectory.asked) root.Add("systemDirectory", Nullable(m.systemDirectory.value));
  if (m.drivesListed || !m.volumes.empty()) root.Add("volumes", Volumes(m));
  if (m.computerName.asked) root.Add("computerName", Nullable(m.computerName.value));
  if (m.processors) root.Add("processors", Number(*m.processors));
  if (m.nativeSystemInfo) root.Add("nativeSystemInfo", Bool(*m.nativeSystemInfo));
  if (m.pageSize && *m.pageSize != 0 && (*m.pageSize & (*m.pageSize - 1)) == 0) root.Add("pageSize", Number(*m.pageSize));
  if (m.processId) root.Add("processId", Number(*m.processId));
  if (m.leadBytesSeen) root.Add("codePage", "936");
  if (!m.cpuid.empty()) {
    Object leaves;
    for (const auto& [leaf, regs] : m.cpuid) {
      leaves.Add(Hex32(leaf), Array({"\"" + Hex32(regs[0]) + "\"", "\"" + Hex32(regs[1]) + "\"", "\"" + Hex32(regs[2]) + "\"",
                                     "\"" + Hex32(regs[3]) + "\""}));
    }
    root.Add("cpuid", leaves.Close("    "));
  }
  if (!m.guids.empty() || m.guidFails) {
    Object guid;
    if (m.guidFails) guid.Add("fails", Result(*m.guidFails));
    std::vector<std::string> values;
    for (const auto& g : m.guids) values.push_back(Quote(GuidText(g)));
    if (!values.empty()) guid.Add("values", Array(values));
    root.Add("guid", guid.Close());
  }
  if (m.apartment) root.Add("com", Object().Add("apartment", Quote(*m.apartment)).Close());
  if (!m.registry.empty()) root.Add("registry", Registry(m));
  if (m.wmi.asked) root.Add("wmi", Wmi(m.wmi));
  if (m.adaptersInfo.asked) root.Add("adaptersInfo", AdaptersInfo(m.adaptersInfo));
  if (m.adaptersAddresses.asked || m.adaptersAddressesAvailable) {
    root.Add("adaptersAddresses", AdaptersAddresses(m.adaptersAddresses, m.adaptersAddressesAvailable));
  }
  if (m.tcpAsked || m.extendedTcpAvailable) {
    Object tcp;
    if (m.extendedTcpAvailable) tcp.Add("extendedAvailable", Bool(*m.extendedTcpAvailable));
    if (m.ownerRows) tcp.Add("ownerRows", TcpRows(*m.ownerRows, true));
    if (m.tcpRows) tcp.Add("rows", TcpRows(*m.tcpRows, false));
    root.Add("tcp", tcp.Close());
  }
  if (m.socketsAsked) {
    Object sockets;
    if (m.socketStartup) sockets.Add("startup", Bool(*m.socketStartup));
    if (m.hostname.asked) sockets.Add("hostname", Nullable(m.hostname.value));
    if (m.hostAddresses.asked) {
      if (!m.hostAddresses.value) {
        sockets.Add("addresses", "null");
      } else {
        std::vector<std::string> addresses;
        for (const auto a : *m.hostAddresses.value) addresses.push_back(Quote(Dotted(a)));
        sockets.Add("addresses", Array(addresses));
      }
    }
    root.Add("sockets", sockets.Close());
  }
  const std::string devices = Devices(m);
  if (devices != "{}") root.Add("devices", devices);
  if (m.physicalMemoryAsked) root.Add("physicalMemory", PhysicalMemory(m));
  if (m.pluginLooked) {
    Object plugin;
    plugin.Add("present", Bool(m.pluginPresent));
    if (m.pluginPresent) {
      plugin.Add("entry", Bool(m.pluginEntry));
      if (m.pluginAnswer) plugin.Add("answer", Quote(*m.pluginAnswer));
      if (m.pluginInHostDirectory && m.hostDirectory.value) {
        plugin.Add("directory", Quote(WindowsDirectory(*m.hostDirectory.value)));
      }
    }
    root.Add("plugin", plugin.Close());
  }
  if (m.hostConfig.asked) {
    root.Add("hostConfig", m.hostConfig.value ? Object().Add("hex", Quote(LowerHex(*m.hostConfig.value))).Close() : "null");
  }
  if (m.libraryDirectory.asked) {
    root.Add("libraryDirectory", m.libraryDirectory.value ? Quote(WindowsDirectory(*m.libraryDirectory.value)) : "null");
  }
  if (m.hostDirectory.asked) {
    root.Add("hostDirectory", m.hostDirectory.value ? Quote(WindowsDirectory(*m.hostDirectory.value)) : "null");
  }
  return root.Close("  ") + "\n";
}

}  // namespace vornel::inspect
