// The machine-file reader: the top-level fields, volumes, processor, GUIDs, registry, the
// companion library and the host configuration. Every field is checked; the first one that
// does not fit the contract ends the reading with a message that names it.
#include <fstream>
#include <sstream>

#include "platform/sim/reader_support.h"
#include "platform/sim/sim.h"

namespace vornel::sim {
namespace reader {
namespace {

// Turns the JSON text of a machine file into a Machine, starting from the default values and
// overwriting what the file names. LoadMachineFile reads the bytes, ParseMachine parses them, and
// ReadMachine walks the top-level fields, handing each larger section to a reader of its own
// together with the path used in messages. A value that does not fit throws FieldError out through
// all the readers; ParseMachine catches it, so a caller gets either a complete Machine or an error
// text. CPU leaves and the COM apartment can depend on two fields at once and are therefore
// settled after the walk.
bool IsNull(const Value& value) { return value.Is(Value::Type::Null); }

// Null gives an empty optional, which is not the same as leaving the field out: without
// computerName the machine keeps HOST01, with a null one it has no name.
std::optional<std::string> NullableText(const Value& value, const std::string& path) {
  if (IsNull(value)) return std::nullopt;
  return Text(value, path);
}

// Upper-casing the result makes "c:\" and "C:\" the same root, so ReadVolumes can find duplicates
// with a plain comparison.
std::string Root(const Value& value, const std::string& path) {
  const std::string root = Text(value, path);
  const bool letter = root.size() == 3 && ((root[0] >= 'A' && root[0] <= 'Z') || (root[0] >= 'a' && root[0] <= 'z'));
  if (!letter || root[1] != ':' || root[2] != '\\') Fail(path, "expected a root such as \"C:\\\\\"");
  return UpperAscii(root);
}

// Appends one volume for each array element, in file order. The root has no default and is read
// ahead of the other values, so a missing or repeated root is reported before a bad label or size.
void ReadVolumes(const Value& value, const std::string& path, std::vector<VolumeModel>& volumes) {
  ExpectArray(value, path);
  for (std::size_t i = 0; i < value.array.size(); ++i) {
    const Value& v = value.array[i];
    const std::string at = Index(path, i);
    ExpectFields(v, at, {"root", "type", "label", "serial", "fileSystem", "totalBytes", "volumeInfoFails",
                         "freeSpaceFails"});
    VolumeModel volume;
    const Value* root = v.Find("root");
    if (root == nullptr) Fail(Child(at, "root"), "missing");
    volume.root = Root(*root, Child(at, "root"));
    // Only the volumes accepted so far are compared, so the message names the later of two equal
    // roots.
    for (const auto& earlier : volumes) {
      if (earlier.root == volume.root) Fail(Child(at, "root"), "a second volume with the root " + volume.root);
    }
    // The root comes round again here and matches none of the names, as it is already stored.
    for (const auto& [name, field] : v.object) {
      const std::string p = Child(at, name);
      if (name == "type") volume.type = Unsigned32(field, p);
      if (name == "label") volume.label = Text(field, p);
      if (name == "serial") volume.serial = Unsigned32(field, p);
      if (name == "fileSystem") volume.fileSystem = Text(field, p);
      if (name == "totalBytes") volume.totalBytes = Unsigned64(field, p);
      if (name == "volumeInfoFails") volume.volumeInfoFails = Boolean(field, p);
      if (name == "freeSpaceFails") volume.freeSpaceFails = Boolean(field, p);
    }
    volumes.push_back(std::move(volume));
  }
}

// JSON keys are text, so the leaf number is wrapped in a Value and goes through the same
// Unsigned32 check as an ordinary field. A key such as "0x80000002" is passed as a string, one
// such as "1" as a number.
std::uint32_t Leaf(const std::string& key, const std::string& path) {
  Value number;
  if (key.size() > 2 && key[0] == '0' && (key[1] == 'x' || key[1] == 'X')) {
    number.type = Value::Type::String;
    number.string = key;
  } else {
    number.type = Value::Type::Number;
    // An empty key is replaced by "x", which is not a number, so Unsigned32 has something definite
    // to refuse.
    number.number = key.empty() ? "x" : key;
  }
  return Unsigned32(number, path);
}

void ReadCpuid(const Value& value, const std::string& path, std::map<std::uint32_t, std::array<std::uint32_t, 4>>& leaves) {
  if (!value.Is(Value::Type::Object)) Fail(path, "expected an object of leaf -> [eax, ebx, ecx, edx]");
  for (const auto& [key, registers] : value.object) {
    const std::string at = Key(path, key);
    const std::uint32_t leaf = Leaf(key, at);
    // The parsed numbers are compared, not the keys: "1" and "0x1" are different JSON names for
    // one leaf.
    if (leaves.count(leaf) != 0) Fail(at, "the leaf is given twice");
    ExpectArray(registers, at);
    if (registers.array.size() != 4) Fail(at, "expected four registers [eax, ebx, ecx, edx]");
    std::array<std::uint32_t, 4> regs{};
    for (std::size_t r = 0; r < 4; ++r) regs[r] = Unsigned32(registers.array[r], Index(at, r));
    leaves[leaf] = regs;
  }
}

// Leaves 0x80000000 (highest extended leaf 0x80000004) and 0x80000002..4 holding the brand.
void ApplyCpuBrand(const std::string& brand, std::map<std::uint32_t, std::array<std::uint32_t, 4>>& leaves) {
  // Plain assignment replaces a leaf that is already there, so ReadMachine has to add the
  // explicitly given leaves after this call, not before it.
  leaves[0x80000000u] = {0x80000004u, 0, 0, 0};
  // Starting from zeros pads a short brand up to the end of the third leaf. ReadMachine refuses
  // more than 48 bytes; the bound in the copy loop holds for a longer text as well.
  std::uint8_t bytes[48] = {};
  for (std::size_t i = 0; i < brand.size() && i < 48; ++i) bytes[i] = static_cast<std::uint8_t>(brand[i]);
  for (std::uint32_t leaf = 0; leaf < 3; ++leaf) {
    std::array<std::uint32_t, 4> regs{};
    for (std::uint32_t r = 0; r < 4; ++r) {
      // A leaf carries 16 bytes and a register 4, so ecx of leaf 0x80000003 starts at byte 1 * 16
      // + 2 * 4 = 24.
      const std::uint8_t* b = bytes + leaf * 16 + r * 4;
      // Lowest byte first: "CPU0" (43 50 55 30) becomes 0x30555043. The top byte is widened to
      // unsigned before its shift, because as an int it could run into the sign bit.
      regs[r] = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    }
    leaves[0x80000002u + leaf] = regs;
  }
}

// Accepts the 36-character form with or without braces, drops the four hyphens and has the
// remaining 32 digits decoded as hex.
platform::Guid GuidText(const Value& value, const std::string& path) {
  std::string text = Text(value, path);
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  constexpr char kMessage[] = "expected a GUID such as {6B29FC40-CA47-1067-B31D-00DD010662DA}";
  // The length is tested first, which keeps the four index reads inside the text.
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') Fail(path, kMessage);
  std::string digits;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) continue;
    digits += text[i];
  }
  Value hex;
  hex.type = Value::Type::String;
  hex.string = digits;
  Bytes bytes;
  try {
    bytes = HexBytes(hex, path);
  } catch (const FieldError&) {
    // The error from HexBytes is replaced, so a wrong digit gives the same message as a wrong
    // shape.
    Fail(path, kMessage);
  }
  platform::Guid guid;
  // The first three groups are written highest byte first and are assembled as numbers: CA47 gives
  // data2 = 0xCA47. The last eight bytes are copied in the order of the text, so B31D-00DD010662DA
  // starts data4 with B3 1D 00.
  guid.data1 = (static_cast<std::uint32_t>(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
  guid.data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  guid.data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  for (std::size_t i = 0; i < 8; ++i) guid.data4[i] = bytes[8 + i];
  return guid;
}

void ReadGuid(const Value& value, const std::string& path, Machine& machine) {
  ExpectFields(value, path, {"fails", "values"});
  for (const auto& [name, field] : value.object) {
    const std::string p = Child(path, name);
    if (name == "fails") {
      if (field.Is(Value::Type::Bool)) {
        // True selects the general failure code; false leaves guidFails empty, just as if the
        // field were absent.
        if (field.boolean) machine.guidFails = platform::kEFail;
      } else {
        const std::int32_t hr = Result32(field, p);
        // An HRESULT marks failure with its sign bit, so zero and positive numbers cannot serve as
        // a failing result.
        if (hr >= 0) Fail(p, "expected true, false or a failing (negative) result");
        machine.guidFails = hr;
      }
    }
    if (name == "values") {
      ExpectArray(field, p);
      // The list keeps the file order and is not checked for repeats, so the same GUID may be
      // given several times.
      for (std::size_t i = 0; i < field.array.size(); ++i) machine.guidValues.push_back(GuidText(field.array[i], Index(p, i)));
    }
  }
}

RegistryValueModel ReadRegistryValue(const Value& value, const std::string& path) {
  ExpectFields(value, path, {"sz", "dword", "bin"});
  // With a single field left out of three permitted names, front() is valid and the last else
  // below can only mean "bin".
  if (value.object.size() != 1) Fail(path, "expected exactly one of {\"sz\": text}, {\"dword\": n}, {\"bin\": hex}");
  const auto& [kind, field] = value.object.front();
  const std::string p = Child(path, kind);
  RegistryValueModel model;
  if (kind == "sz") {
    const std::string text = Text(field, p);
    model.type = 1;
    model.data.assign(text.begin(), text.end());
    // An empty text therefore still gives one byte of data, not none.
    model.data.push_back(0);
  } else if (kind == "dword") {
    // The cast keeps the bit pattern of a negative number: -1 is stored as FF FF FF FF.
    const std::uint32_t n = static_cast<std::uint32_t>(Signed32(field, p));
    model.type = 4;
    // Lowest byte first, as a REG_DWORD lies in memory: 258 (0x102) becomes 02 01 00 00.
    model.data = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16),
                  static_cast<std::uint8_t>(n >> 24)};
  } else {
    model.type = 3;
    model.data = HexBytes(field, p);
  }
  return model;
}

// The keys form a flat list with whole paths, in file order. A path such as
// HARDWARE\DESCRIPTION\System adds one entry and none for its parents.
void ReadRegistry(const Value& value, const std::string& path, std::vector<RegistryKeyModel>& keys) {
  if (!value.Is(Value::Type::Object)) Fail(path, "expected an object of key path -> values");
  json::NameSet keyPaths(json::NameSet::Case::IgnoreAscii);
  for (const auto& [keyPath, values] : value.object) {
    const std::string at = Key(path, keyPath);
    // Each of these forms would contain an empty path component. The test for an empty path comes
    // first because front() and back() need at least one character.
    if (keyPath.empty() || keyPath.front() == '\\' || keyPath.back() == '\\' || keyPath.find("\\\\") != std::string::npos) {
      Fail(at, "expected a key path such as HARDWARE\\DESCRIPTION\\System");
    }
    if (!keyPaths.Insert(keyPath)) Fail(at, "the key is given twice (names ignore case)");
    if (!values.Is(Value::Type::Object)) Fail(at, "expected an object of value name -> value");
    RegistryKeyModel key;
    key.path = keyPath;
    // A fresh set for each key, since the same value name may occur under different keys.
    json::NameSet valueNames(json::NameSet::Case::IgnoreAscii);
    for (const auto& [valueName, v] : values.object) {
      const std::string vp = Key(at, valueName);
      if (!valueNames.Insert(valueName)) Fail(vp, "the value is given twice (names ignore case)");
      key.values.emplace_back(valueName, ReadRegistryValue(v, vp));
    }
    keys.push_back(std::move(key));
  }
}

void ReadPlugin(const Value& value, const std::string& path, PluginModel& plugin) {
  ExpectFields(value, path, {"present", "entry", "answer", "directory"});
  // Naming the section is enough to make the companion present; "present": false takes that back
  // while the other fields are still checked.
  plugin.present = true;
  for (const auto& [name, field] : value.object) {
    const std::string p = Child(path, name);
    if (name == "present") plugin.present = Boolean(field, p);
    if (name == "entry") plugin.entry = Boolean(field, p);
    if (name == "answer") {
      bool isText = true;
      plugin.answer = TextOrHex(field, p, &isText);
      // Only the text form asks for a zero byte after the answer; a hex answer stands for exactly
      // the bytes given.
      plugin.answerTerminated = isText;
      if (plugin.answer.size() > 4000) Fail(p, "longer than the 4000 bytes of the answer buffer");
    }
    if (name == "directory") {
      plugin.directory = Text(field, p);
      if (plugin.directory->empty() || plugin.directory->back() != '\\') Fail(p, "expected a directory ending with a backslash");
    }
  }
}

Machine::Apartment ReadApartment(const Value& value, const std::string& path) {
  ExpectFields(value, path, {"apartment"});
  const Value* field = value.Find("apartment");
  // An absent field and a written "none" give the same result here. ReadMachine has to tell them
  // apart and looks for the field itself.
  if (field == nullptr) return Machine::Apartment::None;
  const std::string p = Child(path, "apartment");
  const std::string name = Text(*field, p);
  if (name == "none") return Machine::Apartment::None;
  if (name == "sta") return Machine::Apartment::Sta;
  if (name == "mta") return Machine::Apartment::Mta;
  // No return follows, because Fail leaves by an exception.
  Fail(p, "expected \"none\", \"sta\" or \"mta\"");
}

std::optional<std::string> Directory(const Value& value, const std::string& path) {
  auto directory = NullableText(value, path);
  // A null skips the backslash test, while an empty text is not taken for null and fails.
  if (directory && (directory->empty() || directory->back() != '\\')) Fail(path, "expected a directory ending with a backslash");
  return directory;
}

// The values are read in file order, so the first bad one in the file is the one reported. The
// brand, the explicit leaves and whether an apartment was given are only collected in the loop and
// used after it, which makes the result independent of the order of the fields.
void ReadMachine(const Value& root, Machine& machine) {
  ExpectFields(root, "",
               {"comment", "platform", "systemDirectory", "volumes", "computerName", "processors", "nativeSystemInfo",
                "pageSize", "processId", "codePage", "cpuid", "cpuBrand", "guid", "com", "registry", "wmi",
                "adaptersInfo", "adaptersAddresses", "tcp", "sockets", "devices", "idePorts", "descriptorTables",
                "physicalMemory", "plugin", "hostConfig", "libraryDirectory", "hostDirectory", "facts"});
  std::optional<std::string> brand;
  std::map<std::uint32_t, std::array<std::uint32_t, 4>> explicitLeaves;
  bool apartmentGiven = false;
  for (const auto& [name, field] : root.object) {
    const std::string& p = name;
    // Read for the check alone; the text is dropped.
    if (name == "comment") Text(field, p);
    if (name == "facts") {  // what the library answered where the machine was captured: for people, ignored here
      if (!field.Is(Value::Type::Object)) Fail(p, "expected an object of texts");
      for (const auto& [key, fact] : field.object) Text(fact, p + "." + key);
    }
    if (name == "platform") machine.platform = IsNull(field) ? std::nullopt : std::optional<std::uint32_t>(Unsigned32(field, p));
    if (name == "systemDirectory") machine.systemDirectory = NullableText(field, p);
    if (name == "volumes") ReadVolumes(field, p, machine.volumes);
    if (name == "computerName") machine.computerName = NullableText(field, p);
    if (name == "processors") machine.processors = Unsigned32(field, p);
    if (name == "nativeSystemInfo") machine.nativeSystemInfo = Boolean(field, p);
    if (name == "pageSize") {
      machine.pageSize = Unsigned32(field, p);
      // Zero needs its own test, as 0 & (0 - 1) is 0 and would pass. 4096 & 4095 is 0 and fits;
      // 6144 & 6143 is 4096 and does not.
      if (machine.pageSize == 0 || (machine.pageSize & (machine.pageSize - 1)) != 0) Fail(p, "expected a power of two");
    }
    if (name == "processId") machine.processId = Unsigned32(field, p);
    if (name == "codePage") {
      machine.codePage = Unsigned32(field, p);
      if (machine.codePage != 1252 && machine.codePage != 936) Fail(p, "expected 1252 or 936");
    }
    if (name == "cpuid") ReadCpuid(field, p, explicitLeaves);
    if (name == "cpuBrand") {
      brand = Text(field, p);
      if (brand->size() > 48) Fail(p, "longer than the 48 bytes of the brand leaves");
    }
    if (name == "guid") ReadGuid(field, p, machine);
    if (name == "com") {
      machine.apartment = ReadApartment(field, p);
      // Also true for a written "none", which then holds against the WMI rule at the end.
      apartmentGiven = field.Find("apartment") != nullptr;
    }
    if (name == "registry") ReadRegistry(field, p, machine.registry);
    if (name == "wmi") ReadWmi(field, p, machine.wmi);
    if (name == "adaptersInfo") ReadAdaptersInfo(field, p, machine.adaptersInfo);
    if (name == "adaptersAddresses") ReadAdaptersAddresses(field, p, machine.adaptersAddresses);
    if (name == "tcp") ReadTcp(field, p, machine.tcp);
    if (name == "sockets") ReadSockets(field, p, machine.sockets);
    if (name == "devices") ReadDevices(field, p, machine.devices);
    if (name == "idePorts") ReadIdePorts(field, p, machine.idePorts);
    if (name == "descriptorTables") {
      ExpectFields(field, p, {"gdtFree", "ldtFree"});
      for (const auto& [table, free] : field.object) {
        if (table == "gdtFree") machine.descriptorTables.gdtFree = Boolean(free, Child(p, table));
        if (table == "ldtFree") machine.descriptorTables.ldtFree = Boolean(free, Child(p, table));
      }
    }
    if (name == "physicalMemory") ReadPhysicalMemory(field, p, machine.physicalMemory);
    if (name == "plugin") ReadPlugin(field, p, machine.plugin);
    if (name == "hostConfig") {
      if (IsNull(field)) {
        machine.hostConfig.reset();
      } else {
        // No flag is asked for, since the model does not record whether the bytes came from text
        // or hex.
        machine.hostConfig = TextOrHex(field, p, nullptr);
      }
    }
    if (name == "libraryDirectory") machine.libraryDirectory = Directory(field, p);
    if (name == "hostDirectory") machine.hostDirectory = Directory(field, p);
  }
  // The brand goes in first, so explicit leaves win: a file with cpuBrand and its own leaf
  // 0x80000003 keeps those registers and takes leaves 0x80000002 and 0x80000004 from the brand.
  if (brand) ApplyCpuBrand(*brand, machine.cpuid);
  for (const auto& [leaf, regs] : explicitLeaves) machine.cpuid[leaf] = regs;
  // A WMI that fails at CoInitializeEx is one whose thread already lives in the
  // multithreaded apartment: the call fails and COM stays usable.
  if (machine.wmi.connect == WmiConnectStage::CoInitializeEx && !apartmentGiven) machine.apartment = Machine::Apartment::Mta;
}

}  // namespace
}  // namespace reader

// Reports failure through result.error instead of throwing. The machine is filled as a local and
// moved into the result only once ReadMachine has returned, so a half-read machine never gets out.
MachineResult ParseMachine(const std::string& text) {
  MachineResult result;
  json::ParseResult parsed = json::Parse(text);
  if (!parsed.value) {
    result.error = parsed.error;
    return result;
  }
  try {
    Machine machine;
    reader::ReadMachine(*parsed.value, machine);
    result.machine = std::move(machine);
  } catch (const reader::FieldError& error) {
    result.error = error.what();
  } catch (const std::exception& error) {
    // An exception that is no FieldError names no field, hence the general prefix.
    result.error = std::string("machine: ") + error.what();
  }
  return result;
}

MachineResult LoadMachineFile(const std::string& path) {
  // Binary mode keeps the bytes as they are, without newline translation on Windows.
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    MachineResult result;
    result.error = path + ": cannot be read";
    return result;
  }
  std::ostringstream text;
  // An empty file gives an empty string here, and ParseMachine decides what to make of it.
  text << file.rdbuf();
  MachineResult result = ParseMachine(text.str());
  // Success is told by the machine being there; the file name is put in front of the error only,
  // since ParseMachine does not know it.
  if (!result.machine) result.error = path + ": " + result.error;
  return result;
}

}  // namespace vornel::sim
