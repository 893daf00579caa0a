// Reading the sources out of a machine file, in the forms `vornel capture` writes them and the
// shorter ones a person writes (an identify record's "serial" and "model", a firmware write's
// "text", "cpuBrand"). Byte texts (characters U+0000..U+00FF) are taken as bytes.
#include "inspect/diff_sources.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "probes/firmware_search.h"

namespace vornel::inspect::diff {
namespace {

using Type = JsonValue::Type;

// Plain ASCII folding, independent of the locale; bytes from 0x80 up stay as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerText(std::string text) {
  for (char& c : text) c = Lower(c);
  return text;
}

// Lowers the text but not the part, so the part has to be given in lower case.
bool Contains(const std::string& text, const char* part) { return LowerText(text).find(part) != std::string::npos; }

// A number written as a JSON number or as a "0x" text.
std::optional<std::uint64_t> NumberOf(const JsonValue* value) {
  if (value == nullptr) return std::nullopt;
  const std::string text = value->Is(Type::String) ? value->text : value->Is(Type::Number) ? value->text : std::string();
  if (text.empty()) return std::nullopt;
  // The base is picked here rather than by strtoull, so "010" is ten and not octal eight, while
  // "0x1F" is 31.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  char* end = nullptr;
  const unsigned long long number = std::strtoull(text.c_str(), &end, hex ? 16 : 10);
  // The whole text must be a number: "1.5" stops at the point and gives nothing. A number too
  // large for 64 bits comes back from strtoull as the largest value.
  if (end == nullptr || *end != '\0') return std::nullopt;
  return number;
}

// Takes null so that the result of Find can be passed straight in; a missing member and one that
// is no string both become empty bytes.
std::string Bytes(const JsonValue* value) {
  return value != nullptr && value->Is(Type::String) ? Latin1Bytes(value->text) : std::string();
}

// Keeps the low 32 bits and pads to eight digits, so 0x1A2B is written 00001A2B and the same value
// has one spelling in the report.
std::string Hex8(std::uint64_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08llX", static_cast<unsigned long long>(value & 0xFFFFFFFFu));
  return text;
}

std::string FromHex(const std::string& hex) {
  std::string bytes;
  // Two digits make one byte: "4142" gives "AB". A single digit left over at the end is dropped,
  // and a pair that is not hex counts as zero.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
  return bytes;
}

// Walks the parsed machine file one section at a time and turns what it finds into group, name and
// value entries in m_out. A section missing from the file adds no entry, while one that is present
// but null or refused mostly adds a wording such as "none" or "no answer"; the two cases therefore
// look different to a comparison. The order of calls in All is the order of the result.
class Sources {
 public:
  explicit Sources(const JsonValue& machine) : m(machine) {}

  std::vector<SourceValue> All() {
    Wmi();
    Companion();
    Devices();
    Firmware();
    Adapters();
    Names();
    Processor();
    BiosDate();
    Volumes();
    if (const JsonValue* config = m.Find("hostConfig")) {
      // Null means there was no configuration and reads as none without quotes; an empty one reads
      // as a pair of quotes.
      Add("MAC", "the host's embedded configuration", config->Is(Type::Null) ? "none" : Quoted(Text(*config)));
    }
    // Moves the list out and leaves the object spent, so All is meant to be called once per
    // object.
    return std::move(m_out);
  }

 private:
  void Add(const std::string& group, const std::string& name, const std::string& value) {
    m_out.push_back({group, name, value});
  }

  // A text field or {"hex": ...}.
  static std::string Text(const JsonValue& value) {
    if (value.Is(Type::Object)) return FromHex(Bytes(value.Find("hex")));
    return Bytes(&value);
  }

  // The forms are tried in the order text, list, int, bool. Texts are quoted and the others are
  // not, so the text "5" differs from the number 5, and the text "null" from a property that has
  // no value.
  static std::string WmiValue(const JsonValue& property) {
    if (const JsonValue* text = property.Find("text")) return Quoted(Bytes(text));
    if (const JsonValue* list = property.Find("list"); list != nullptr && list->Is(Type::Array)) {
      std::string joined;
      // An empty item still adds its two quotes, so joined is empty before the first item alone
      // and the commas fall in the right places.
      for (const JsonValue& item : list->items) joined += (joined.empty() ? "" : ", ") + Quoted(Bytes(&item));
      return "[" + joined + "]";
    }
    if (const JsonValue* number = property.Find("int")) return number->text;
    if (const JsonValue* truth = property.Find("bool")) return truth->truth ? "true" : "false";
    return "null";
  }

  static std::string Property(const JsonValue& object, const char* name) {
    for (const auto& [key, value] : object.members) {
      // WMI property names ignore case, so both sides are lowered; that is why callers can ask for
      // "deviceid" as well as "SerialNumber". A property the object lacks gives an empty text,
      // unlike the "null" of one without a value.
      if (LowerText(key) == LowerText(name)) return WmiValue(value);
    }
    return std::string();
  }

  void Wmi() {
    const JsonValue* wmi = m.Find("wmi");
    if (wmi == nullptr) return;
    const std::string connect = wmi->StringOf("connect");
    // The file names a connection error in "connect"; when there is none, the connection counts as
    // made.
    Add("WMI", "connection", connect.empty() ? "ok" : connect);
    const JsonValue* queries = wmi->Find("queries");
    if (queries == nullptr) return;
    for (const auto& [query, answer] : queries->members) {
      const JsonValue* objects = answer.Find("objects");
      // A refused query, or one without a list of objects, adds nothing; the loop goes on with the
      // next query.
      if (answer.Find("refuse") != nullptr || objects == nullptr || !objects->Is(Type::Array)) continue;
      for (std::size_t i = 0; i < objects->items.size(); ++i) WmiObject(query, objects->items[i], i);
    }
  }

  void WmiObject(const std::string& query, const JsonValue& o, std::size_t index) {
    // The first object of an answer keeps the plain name and the later ones are numbered from 2,
    // so index 1 becomes " #2".
    const std::string n = index == 0 ? "" : " #" + std::to_string(index + 1);
    // The order of these tests matters: "win32_networkadapterconfiguration" contains
    // "win32_networkadapter", so the longer class name has to be tried first or its addresses
    // would be reported as a MAC. A query for a class not listed here is passed over.
    if (Contains(query, "win32_bios")) {
      Add("BIOS serial", "WMI Win32_BIOS.SerialNumber" + n, Property(o, "SerialNumber"));
      Add("BIOS date", "WMI Win32_BIOS.ReleaseDate" + n, Property(o, "ReleaseDate"));
    } else if (Contains(query, "win32_diskdrive")) {
      // Named by the drive's own DeviceID instead of its position, so a changed order of the
      // objects does not show up as a changed serial.
      Add("disk serial", "WMI Win32_DiskDrive " + Property(o, "deviceid"), Property(o, "SerialNumber"));
    } else if (Contains(query, "win32_networkadapterconfiguration")) {
      const std::size_t quote = query.find('\'');
      // The name keeps the query from its first quote on: a query ending in ='{A}' is called "WMI
      // addresses of '{A}'". A query without a quote is used whole.
      Add("local IP", "WMI addresses of " + (quote == std::string::npos ? query : query.substr(quote)) + n,
          Property(o, "IPAddress"));
    } else if (Contains(query, "win32_networkadapter")) {
      Add("MAC", "WMI network adapter " + Property(o, "Name"),
          Property(o, "MACAddress") + ", connection status " + Property(o, "NetConnectionStatus") + ", physical " +
              Property(o, "PhysicalAdapter"));
    } else if (Contains(query, "win32_processor")) {
      Add("CPU serial", "WMI Win32_Processor.ProcessorId" + n, Property(o, "processorid"));
      Add("CPU brand", "WMI Win32_Processor.Name" + n, Property(o, "name"));
    } else if (Contains(query, "win32_operatingsystem")) {
      Add("computer name", "WMI Win32_OperatingSystem.CSName", Property(o, "csname"));
    } else if (Contains(query, "win32_computersystem")) {
      Add("machine", "WMI Win32_ComputerSystem", Property(o, "manufacturer") + ", " + Property(o, "model"));
    }
  }

  void Companion() {
    const JsonValue* plugin = m.Find("plugin");
    if (plugin == nullptr) return;
    const JsonValue* present = plugin->Find("present");
    // Without a "present" member the library is taken as present, and the answer decides.
    if (present != nullptr && !present->truth) {
      Add("companion library", "answer", "none (no companion library)");
      return;
    }
    const JsonValue* answer = plugin->Find("answer");
    Add("companion library", "answer", answer ? Quoted(Text(*answer)) : "none");
  }

  // An identify record's serial and model, from its words or from the short form.
  static std::string Identify(const JsonValue& identify) {
    const JsonValue* ok = identify.Find("ok");
    // Only an explicit false means no answer; a hand-written record may leave "ok" out.
    if (ok != nullptr && ok->Is(Type::Bool) && !ok->truth) return "no answer";
    std::string serial = Bytes(identify.Find("serial")), model = Bytes(identify.Find("model"));
    if (const JsonValue* words = identify.Find("words"); words != nullptr && words->Is(Type::Array)) {
      // ATA identify texts hold two characters in a 16-bit word, the high byte first: 0x4142 gives
      // "AB". A list that is too short yields the words it has, and a word that is no number
      // counts as 0, which ends the text.
      auto text = [&](std::size_t first, std::size_t last) {
        std::string t;
        for (std::size_t w = first; w <= last && w < words->items.size(); ++w) {
          const std::uint64_t word = NumberOf(&words->items[w]).value_or(0);
          t += static_cast<char>((word >> 8) & 0xFF);
          t += static_cast<char>(word & 0xFF);
        }
        // Cuts at the first zero byte; with none, find gives npos and substr keeps the whole text.
        // The padding spaces are taken off after that, since they may stand before the zero.
        t = t.substr(0, t.find('\0'));
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
      };
      // Words 10 to 19 hold the 20 characters of the serial and words 27 to 46 the 40 of the
      // model. They replace the short form when a record has both.
      serial = text(10, 19);
      model = text(27, 46);
    }
    return "model " + Quoted(model) + ", serial " + Quoted(serial);
  }

  static std::string Descriptor(const JsonValue& query) {
    const JsonValue* ok = query.Find("ok");
    if (ok != nullptr && ok->Is(Type::Bool) && !ok->truth) return "no answer";
    // The short form wins: when a serial is written out, the raw bytes are not looked at.
    if (const JsonValue* serial = query.Find("serial")) return Quoted(Bytes(serial));
    const std::string bytes = FromHex(Bytes(query.Find("bytes")));
    // The offset of the serial is a four-byte field at byte 24 of the storage device descriptor,
    // so fewer than 28 bytes cannot hold it.
    if (bytes.size() < 28) return "no serial";
    // The offset is stored low byte first: 48 00 00 means byte 72. The casts to unsigned char keep
    // a byte such as 0x90 from turning negative and spoiling the sum.
    const std::size_t offset = static_cast<unsigned char>(bytes[24]) | (static_cast<unsigned char>(bytes[25]) << 8) |
                               (static_cast<std::size_t>(static_cast<unsigned char>(bytes[26])) << 16);
    // Zero is how the descriptor says it has no serial. The upper limit matters too, because
    // substr throws for a start beyond the end.
    if (offset == 0 || offset >= bytes.size()) return "no serial";
    // The serial runs to its zero byte; if there is none, the length comes out huge and substr
    // stops at the end of the bytes.
    return Quoted(bytes.substr(offset, bytes.find('\0', offset) - offset));
  }

  void Devices() {
    const JsonValue* devices = m.Find("devices");
    if (devices == nullptr) return;
    for (const auto& [path, device] : devices->members) {
      const std::string name = path.rfind("\\\\.\\", 0) == 0 ? path.substr(4) : path;
      if (const JsonValue* identify = device.Find("identify")) Add("disk serial", name, Identify(*identify));
      if (const JsonValue* query = device.Find("storageQuery")) Add("disk serial", name + " storage descriptor serial", Descriptor(*query));
      if (const JsonValue* targets = device.Find("targets")) {
        for (const auto& [number, target] : targets->members) {
          const JsonValue* identify = target.Find("identify");
          // A target listed without an identify record is still reported, so a target that appears
          // or disappears shows as a difference.
          Add("disk serial", name + " target " + number, identify ? Identify(*identify) : "no answer");
        }
      }
    }
  }

  void Firmware() {
    const JsonValue* memory = m.Find("physicalMemory");
    if (memory == nullptr) return;
    const JsonValue* readable = memory->Find("readable");
    if (readable != nullptr && readable->Is(Type::Bool) && !readable->truth) {
      Add("BIOS serial", "firmware area", "not readable");
      return;
    }
    // Rebuilds the area in memory: first the fill byte everywhere, zero if none is given, then the
    // writes on top in file order, so a later write wins where two overlap.
    std::string area(kFirmwareAreaLength + 1, static_cast<char>(NumberOf(memory->Find("fill")).value_or(0)));
    if (const JsonValue* writes = memory->Find("writes")) {
      for (const JsonValue& write : writes->items) {
        const std::uint64_t address = NumberOf(write.Find("address")).value_or(0);
        const std::string bytes = write.Find("hex") ? FromHex(Bytes(write.Find("hex"))) : Bytes(write.Find("text"));
        for (std::size_t i = 0; i < bytes.size(); ++i) {
          // A write may lie partly or wholly outside the area, and the bytes outside are skipped
          // one by one. Eight bytes starting four before the area put their last four at its
          // start. The lower bound has to be tested first, because the unsigned subtraction would
          // wrap for a smaller address.
          if (address + i >= kFirmwareAreaAddress && address + i - kFirmwareAreaAddress < area.size()) {
            area[address + i - kFirmwareAreaAddress] = bytes[i];
          }
        }
      }
    }
    const auto found = SearchFirmwareArea(reinterpret_cast<const std::uint8_t*>(area.data()), kFirmwareAreaLength);
    Add("BIOS serial", "firmware area", found ? Quoted(*found) : "no maker's signature");
  }

  // Each adapter of the table, with its bus and medium from the registry key named after it.
  void Adapters() {
    if (const JsonValue* table = m.Find("adaptersInfo"); table != nullptr && table->Find("adapters")) {
      for (const JsonValue& adapter : table->Find("adapters")->items) {
        const std::string name = Bytes(adapter.Find("name"));
        std::string value = "address " + Bytes(adapter.Find("address"));
        if (adapter.Find("ip")) value += ", IP " + Bytes(adapter.Find("ip"));
        // The table itself holds no bus or medium; the adapter's name is the link to the registry
        // key that does.
        value += Connection(name);
        Add("MAC", "adapter " + name, value);
      }
    }
    if (const JsonValue* table = m.Find("adaptersAddresses"); table != nullptr && table->Find("adapters")) {
      for (const JsonValue& adapter : table->Find("adapters")->items) {
        // The address is part of the name here and the status is the value, so a changed address
        // reads as one adapter gone and another come.
        Add("MAC", "operational adapter " + Bytes(adapter.Find("address")),
            "status " + std::to_string(NumberOf(adapter.Find("operStatus")).value_or(0)));
      }
    }
  }

  std::string Connection(const std::string& adapter) const {
    const JsonValue* registry = m.Find("registry");
    // No registry section at all adds nothing to the value, whereas a registry without this
    // adapter's key is said so at the end.
    if (registry == nullptr) return std::string();
    // Just the end of the path is compared, so the parent keys do not matter. The leading
    // backslash makes the adapter name match as a whole key and not as the tail of a longer one.
    const std::string suffix = LowerText("\\" + adapter + "\\Connection");
    for (const auto& [path, values] : registry->members) {
      const std::string lower = LowerText(path);
      // The length test guards the subtraction after it: for a shorter path it would wrap, and
      // compare would throw.
      if (lower.size() < suffix.size() || lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
      std::string out;
      if (const JsonValue* id = values.Find("PnpInstanceID")) out += ", bus " + Quoted(Bytes(id->Find("sz")));
      if (const JsonValue* medium = values.Find("MediaSubType")) out += ", medium " + std::to_string(NumberOf(medium->Find("dword")).value_or(0));
      return out;
    }
    return ", no Connection key";
  }

  void Names() {
    if (const JsonValue* name = m.Find("computerName")) {
      // Null stands for a call that gave no name, kept apart from an empty name, which shows as
      // two quotes.
      Add("computer name", "GetComputerNameA", name->Is(Type::Null) ? "none" : Quoted(Bytes(name)));
    }
    const JsonValue* sockets = m.Find("sockets");
    if (sockets == nullptr) return;
    if (const JsonValue* host = sockets->Find("hostname")) Add("local IP", "host name", host->Is(Type::Null) ? "none" : Quoted(Bytes(host)));
    if (const JsonValue* addresses = sockets->Find("addresses")) {
      std::string joined;
      for (const JsonValue& address : addresses->items) joined += (joined.empty() ? "" : ", ") + Bytes(&address);
      Add("local IP", "the host name's addresses", addresses->Is(Type::Null) ? "none" : "[" + joined + "]");
    }
  }

  void Processor() {
    const JsonValue* cpuid = m.Find("cpuid");
    // Gives the four registers of a leaf in the order EAX, EBX, ECX, EDX, all zero when the file
    // lacks the leaf or its list does not have four items.
    auto leaf = [&](std::uint32_t number) {
      std::uint64_t regs[4] = {0, 0, 0, 0};
      if (cpuid == nullptr) return std::vector<std::uint64_t>(regs, regs + 4);
      for (const auto& [key, value] : cpuid->members) {
        // The key is wrapped in a JsonValue so that NumberOf can read it: "1" and "0x1" both name
        // leaf 1, and a key that is no number matches no leaf.
        JsonValue name;
        name.type = Type::String;
        name.text = key;
        if (NumberOf(&name) != number || value.items.size() != 4) continue;
        for (int r = 0; r < 4; ++r) regs[r] = NumberOf(&value.items[static_cast<std::size_t>(r)]).value_or(0);
      }
      return std::vector<std::uint64_t>(regs, regs + 4);
    };
    if (cpuid != nullptr) {
      const auto one = leaf(1), three = leaf(3);
      // Built from EAX of leaf 1, then EDX and ECX of leaf 3; EDX of leaf 1 follows in brackets.
      Add("CPU serial", "CPUID leaves 1 and 3", Hex8(one[0]) + "-" + Hex8(three[3]) + "-" + Hex8(three[2]) + " (leaf 1 EDX " + Hex8(one[3]) + ")");
      std::string brand;
      for (std::uint32_t l = 0x80000002u; l <= 0x80000004u; ++l) {
        for (const std::uint64_t reg : leaf(l)) {
          // The three brand leaves carry 48 characters, four to a register with the lowest byte
          // first: 0x64636261 gives "abcd".
          for (int b = 0; b < 4; ++b) brand += static_cast<char>((reg >> (8 * b)) & 0xFF);
        }
      }
      // The brand ends at its first zero byte. Missing leaves read as zeros, so a file without
      // them leaves the brand empty and adds no entry.
      brand = brand.substr(0, brand.find('\0'));
      if (!brand.empty()) Add("CPU brand", "CPUID brand leaves", Quoted(brand));
    }
    // The short form is added under the same name as the leaves, so it can be compared with a
    // captured file.
    if (const JsonValue* brand = m.Find("cpuBrand")) Add("CPU brand", "CPUID brand leaves", Quoted(Bytes(brand)));
    if (const JsonValue* processors = m.Find("processors")) Add("CPU brand", "processors", std::to_string(NumberOf(processors).value_or(0)));
  }

  void BiosDate() {
    const JsonValue* registry = m.Find("registry");
    if (registry == nullptr) return;
    for (const auto& [path, values] : registry->members) {
      // The whole path has to match, without regard to case; a longer path that merely contains it
      // does not count.
      if (LowerText(path) != "hardware\\description\\system") continue;
      if (const JsonValue* date = values.Find("SystemBiosDate")) Add("BIOS date", "registry SystemBiosDate", Quoted(Bytes(date->Find("sz"))));
    }
  }

  void Volumes() {
    if (const JsonValue* directory = m.Find("systemDirectory")) {
      Add("volumes", "system directory", directory->Is(Type::Null) ? "none" : Quoted(Bytes(directory)));
    }
    const JsonValue* volumes = m.Find("volumes");
    if (volumes == nullptr) return;
    for (const JsonValue& v : volumes->items) {
      // The volume's fields go into one text, so a change in any of them shows the whole volume
      // before and after. Numbers that are missing are written as 0.
      std::string value = "serial " + Hex8(NumberOf(v.Find("serial")).value_or(0)) + ", label " + Quoted(Bytes(v.Find("label"))) +
                          ", file system " + Quoted(Bytes(v.Find("fileSystem"))) + ", " +
                          std::to_string(NumberOf(v.Find("totalBytes")).value_or(0)) + " bytes, type " +
                          std::to_string(NumberOf(v.Find("type")).value_or(0));
      if (v.Find("volumeInfoFails") && v.Find("volumeInfoFails")->truth) value += ", its information unreadable";
      Add("volumes", "volume " + Bytes(v.Find("root")), value);
    }
  }

  const JsonValue& m;
  std::vector<SourceValue> m_out;
};

}  // namespace

std::string Quoted(const std::string& bytes) {
  std::string out = "\"";
  // Taken as unsigned so that byte FF is printed as \xFF; a signed char would be widened to
  // FFFFFFFF and cut off by the buffer.
  for (const unsigned char c : bytes) {
    if (c == '"') {
      out += "\\\"";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return out + "\"";
}

// The entries hold their own strings, so the result stays valid after the parsed machine is gone.
std::vector<SourceValue> MachineSources(const JsonValue& machine) {
  std::vector<SourceValue> sources = Sources(machine).All();
  // A name given twice (two WMI objects of one name, two adapters of one name) is told apart
  // by its place among them.
  std::vector<SourceValue> unique;
  for (SourceValue& source : sources) {
    int same = 0;
    for (const SourceValue& seen : sources) {
      if (&seen == &source) break;
      same += seen.group == source.group && seen.name == source.name;
    }
    if (same > 0) source.name += " #" + std::to_string(same + 1);
    unique.push_back(source);
  }
  return unique;
}

}  // namespace vornel::inspect::diff
