// The sections of the machine file: volumes, registry, WMI, adapter tables, TCP rows, devices
// and the firmware area, each in the form the machine-file reader takes.
#include "inspect/machine_sections.h"

#include "inspect/json_text.h"
#include "inspect/machine_writer.h"

namespace vornel::inspect::sections {

using namespace json_text;

namespace {

// Turns the parts of a captured machine into JSON text that WriteMachineFile inserts under its own
// keys. Each section walks its captured records, builds an Object for a record and gathers the
// closed texts in an array or an outer Object. The helpers at the top write the values nested
// deepest: registry data, WMI properties and identify words. Optional fields are mostly written
// only when the capture holds them. The sections share no state and only read the capture, so they
// can be called in any order.
std::string RegistryValueJson(const CapturedRegistryValue& value) {
  Object json;
  if (value.type == platform::kRegSz && !value.data.empty() && value.data.back() == 0) {
    json.Add("sz", Quote(std::string(value.data.begin(), value.data.end() - 1)));
  } else if (value.type == platform::kRegDword && value.data.size() == 4) {
    // Data is stored lowest byte first, so 01 00 00 80 becomes 0x80000001. The top byte is widened
    // to unsigned before the shift because a set high bit would not fit a signed int.
    const std::uint32_t n = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                            (static_cast<std::uint32_t>(value.data[3]) << 24);
    json.Add("dword", HexString(n));
  } else {
    json.Add("bin", Quote(LowerHex(value.data)));
  }
  return json.Close();
}

std::string WmiProperty(const platform::WmiPropertyResult& property, bool cimTypeAsked) {
  using Kind = platform::WmiValue::Kind;
  Object json;
  const platform::WmiValue& v = property.value;
  // A negative HRESULT is a failure, so the value is not looked at and null stands in for it. The
  // code itself follows below as "hr".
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
      // A kind with no form of its own is recorded only as being there, without its value.
      default: json.Add("other", "true"); break;
    }
  }
  // Zero is left out as the plain success. A positive success code such as 1 is written beside the
  // value.
  if (property.hr != 0) json.Add("hr", Result(property.hr));
  if (cimTypeAsked) json.Add("cimType", Signed(property.cimType));
  return json.Close();
}

std::string Identify(const CapturedIdentify& identify) {
  Object json;
  // A failure is {"ok":false}, while a success carries only its words and no "ok" key.
  if (!identify.ok) return json.Add("ok", "false").Close();
  std::vector<std::string> words;
  for (const auto w : identify.words) words.push_back(Number(w));
  return json.Add("words", Array(words)).Close();
}

}  // namespace

std::string Volumes(const CapturedMachine& m) {
  std::vector<std::string> items;
  for (const CapturedVolume& v : m.volumes) {
    Object volume;
    volume.Add("root", Quote(v.root));
    if (v.type) volume.Add("type", Number(*v.type));
    if (v.info) {
      volume.Add("label", Quote(v.info->label)).Add("serial", HexString(v.info->serialNumber));
      // The label and serial can be known without the file system name, so the name has its own
      // flag.
      if (v.fileSystemKnown) volume.Add("fileSystem", Quote(v.info->fileSystemName));
    }
    if (v.infoFailed) volume.Add("volumeInfoFails", "true");
    if (v.totalBytes) volume.Add("totalBytes", Number(*v.totalBytes));
    if (v.freeSpaceFailed) volume.Add("freeSpaceFails", "true");
    items.push_back(volume.Close());
  }
  return Array(items);
}

std::string Registry(const CapturedMachine& m) {
  Object keys;
  for (const auto& key : m.registry) {
    Object values;
    for (const auto& [name, value] : key.values) values.Add(name, RegistryValueJson(value));
    keys.Add(key.path, values.Close());
  }
  // The indent puts each registry key on its own line, while the values of a key stay together on
  // one line.
  return keys.Close("    ");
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
        // cimTypeAsked runs parallel to properties: entry i of one belongs to entry i of the
        // other, so it must be at least as long.
        properties.Add(object.properties[i].first, WmiProperty(object.properties[i].second, object.cimTypeAsked[i]));
      }
      objects.push_back(properties.Close());
    }
    if (!objects.empty()) answer.Add("objects", Array(objects));
    // The list of results from stepping through the objects is written only when the capture marks
    // it as unusual.
    if (query.unusualNext) {
      std::vector<std::string> next;
      for (const auto hr : query.next) next.push_back(Result(hr));
      answer.Add("next", Array(next));
    }
    // A query with nothing to report still gets its key, with {} as the answer, so the file shows
    // that it was made.
    queries.Add(text, answer.Close());
  }
  json.Add("queries", queries.Close("      "));
  return json.Close("    ");
}

std::string AdaptersInfo(const CapturedAdapterTable& table) {
  Object json;
  std::vector<std::string> adapters;
  for (const auto& adapter : table.infoAdapters) {
    // This json hides the outer one inside the loop. Only the adapter's own members belong here,
    // and the table's results are added after the loop.
    Object json;
    json.Add("name", Quote(adapter.adapterName)).Add("address", Quote(LowerHex(adapter.address)));
    // An address of zero is left out, so an adapter without "ip" is one whose captured address was
    // 0.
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
  // Three states are kept apart: no key when availability is unknown, otherwise true or false.
  if (available) json.Add("available", Bool(*available));
  std::vector<std::string> adapters;
  for (const auto& [status, address] : table.addressAdapters) {
    // The chain works on a temporary Object, which lives until the end of the full expression, so
    // Close still sees its members.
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

std::string Devices(const CapturedMachine& m) {
  Object devices;
  for (const CapturedDevice& d : m.devices) {
    if (!d.openedReadWrite && !d.openedNoAccess) continue;  // a device that never opened is left out
    Object json;
    // The access forms are listed only when one of them was refused. With read-write refused and
    // no-access opened the list is ["none"]. The entries carry their own quotes because Array adds
    // none.
    if (d.refusedReadWrite || d.refusedNoAccess) {
      std::vector<std::string> forms;
      if (d.openedReadWrite) forms.push_back("\"rw\"");
      if (d.openedNoAccess) forms.push_back("\"none\"");
      json.Add("openAccess", Array(forms));
    }
    if (d.smartVersion) {
      // Hex8 returns bare text, so the quotes are added here: a map of 1 becomes "0x01".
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
        // A failed target holds only "ok": false. For a good one Identify writes the words, so its
        // own failure form does not occur here.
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
  // The window is 64 KB, from 0xF0000 up to but not including 0x100000. View bytes outside it are
  // dropped below.
  constexpr std::uint64_t kStart = 0xF0000, kEnd = 0x100000;
  std::vector<std::uint8_t> area(kEnd - kStart, 0);
  // Where views overlap, the later one in the list wins. Addresses no view covers stay 0, which
  // agrees with the "fill" written at the end.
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
      // Looks past at most 16 zeros for the next non-zero byte. For 41 00 00 42 followed by 20
      // zeros, the gap of two is bridged and the run is those four bytes. Seventeen zeros in a row
      // split a run.
      std::size_t gap = end;
      while (gap < area.size() && area[gap] == 0 && gap - end < 16) ++gap;
      // Here the zeros reach the end of the area or are too many. end still stands just after the
      // last non-zero byte, so a run never ends in zeros.
      if (gap >= area.size() || area[gap] == 0) break;
      end = gap + 1;
      while (end < area.size() && area[end] != 0) ++end;
    }
    const Bytes run(area.begin() + static_cast<std::ptrdiff_t>(i), area.begin() + static_cast<std::ptrdiff_t>(end));
    // The index becomes a physical address again: a run at index 0x10 is written as 0x000F0010.
    writes.push_back(Object().Add("address", HexString(static_cast<std::uint32_t>(kStart + i))).Add("hex", Quote(LowerHex(run))).Close());
    i = end;
  }
  // An area that was read but held only zeros gives an empty "writes" list, which differs from the
  // unreadable form above.
  json.Add("readable", "true").Add("fill", "0").Add("writes", Array(writes));
  return json.Close();
}

}  // namespace vornel::inspect::sections
