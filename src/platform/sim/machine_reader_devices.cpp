// The drive sections of a machine file: devices with their requests, the IDE ports, and
// the physical memory of the firmware area.
#include "platform/sim/device_answers.h"
#include "platform/sim/reader_support.h"

namespace vornel::sim::reader {
namespace {

// Reads the drive and firmware sections of a machine file into their models. ReadDevices builds
// one DeviceModel for each named device and passes its parts to the small readers for access,
// version, storage query and targets; ReadIdePorts and ReadPhysicalMemory fill the models they are
// given. ReadIdentify serves devices, their targets and the IDE ports alike, so an identify answer
// is written the same way in each place. A misfit leaves through Fail, which ends the reading of
// the whole file.
void ReadAccess(const Value& value, const std::string& path, DeviceModel& device) {
  ExpectArray(value, path);
  // The defaults allow every access, so all three flags are cleared before the listed forms set
  // theirs again. ["rw"] leaves just openReadWrite true, and an empty array leaves all three
  // false.
  device.anyAccess = false;
  device.openReadWrite = false;
  device.openNoAccess = false;
  for (std::size_t i = 0; i < value.array.size(); ++i) {
    const std::string p = Index(path, i);
    const std::string form = Text(value.array[i], p);
    if (form == "rw") {
      device.openReadWrite = true;
    } else if (form == "none") {
      device.openNoAccess = true;
    } else {
      Fail(p, "expected \"rw\" (read and write) or \"none\" (access 0)");
    }
  }
}

SmartVersionModel ReadSmartVersion(const Value& value, const std::string& path) {
  ExpectFields(value, path, {"ok", "deviceMap"});
  // An empty section still gives a version that succeeds with device map 1, whereas leaving the
  // section out keeps the optional in DeviceModel empty.
  SmartVersionModel version;
  for (const auto& [name, field] : value.object) {
    if (name == "ok") version.ok = Boolean(field, Child(path, name));
    if (name == "deviceMap") version.deviceMap = Unsigned8(field, Child(path, name));
  }
  return version;
}

StorageQueryModel ReadStorageQuery(const Value& value, const std::string& path) {
  ExpectFields(value, path, {"ok", "serial", "serialOffset", "bytes"});
  StorageQueryModel query;
  for (const auto& [name, field] : value.object) {
    const std::string p = Child(path, name);
    if (name == "ok") query.ok = Boolean(field, p);
    if (name == "serial") query.serial = Text(field, p);
    if (name == "serialOffset") query.serialOffset = Unsigned32(field, p);
    if (name == "bytes") query.bytes = HexBytes(field, p);
  }
  // Tested after the loop, so the order of the fields does not matter. "ok" goes with either form.
  if (query.bytes && (query.serial || query.serialOffset)) {
    Fail(Child(path, "bytes"), "the whole descriptor cannot be given together with serial or serialOffset");
  }
  return query;
}

void ReadTargets(const Value& value, const std::string& path, DeviceModel& device) {
  if (!value.Is(Value::Type::Object)) Fail(path, "expected an object of target number -> answer");
  for (const auto& [key, target] : value.object) {
    const std::string at = Key(path, key);
    // The order of the tests matters: once the first three have passed, the key is one to three
    // digits, so std::stoi can neither throw nor overflow. "255" fits, while "256" and "-1" are
    // refused.
    if (key.empty() || key.size() > 3 || key.find_first_not_of("0123456789") != std::string::npos || std::stoi(key) > 255) {
      Fail(at, "expected a target number 0 to 255");
    }
    ExpectFields(target, at, {"ok", "identify"});
    ScsiTargetModel model;
    for (const auto& [name, field] : target.object) {
      if (name == "ok") model.ok = Boolean(field, Child(at, name));
      if (name == "identify") model.identify = ReadIdentify(field, Child(at, name));
    }
    const auto number = static_cast<std::uint8_t>(std::stoi(key));
    // The numbers are compared, because "7" and "007" are different JSON keys for the same target.
    if (device.targets.count(number) != 0) Fail(at, "the target is given twice");
    device.targets[number] = model;
  }
}

}  // namespace

// Starts from 256 zero words, takes the full list if there is one, and then lays the texts over
// it, so a complete answer can be given another serial without editing its words. An empty object
// yields a successful answer of zeros.
IdentifyModel ReadIdentify(const Value& value, const std::string& path) {
  ExpectFields(value, path, {"ok", "words", "serial", "model", "revision"});
  IdentifyModel identify;
  if (const Value* words = value.Find("words")) {
    const std::string p = Child(path, "words");
    ExpectArray(*words, p);
    if (words->array.size() != 256) Fail(p, "expected 256 words");
    for (std::size_t i = 0; i < 256; ++i) identify.words[i] = Unsigned16(words->array[i], Index(p, i));
  }
  // Written over the words: serial in words 10-19, revision 23-26, model 27-46.
  const struct {
    const char* name;
    std::size_t firstWord;
    // Two characters share a word: 20 of them from word 10 end at word 19, and 40 from word 27 end
    // at word 46.
    std::size_t characters;
  } kFields[] = {{"serial", 10, 20}, {"revision", 23, 8}, {"model", 27, 40}};
  for (const auto& f : kFields) {
    const Value* field = value.Find(f.name);
    if (field == nullptr) continue;
    const std::string p = Child(path, f.name);
    if (!detail::WriteIdentifyText(identify, f.firstWord, f.characters, Text(*field, p))) {
      Fail(p, "longer than " + std::to_string(f.characters) + " characters");
    }
  }
  if (const Value* ok = value.Find("ok")) identify.ok = Boolean(*ok, Child(path, "ok"));
  return identify;
}

void ReadDevices(const Value& value, const std::string& path, std::vector<DeviceModel>& devices) {
  if (!value.Is(Value::Type::Object)) Fail(path, "expected an object of device name -> device");
  // Windows device names ignore case, so two spellings of one name would describe the same device
  // twice. The spelling in the file is what gets stored.
  json::NameSet deviceNames(json::NameSet::Case::IgnoreAscii);
  for (const auto& [deviceName, v] : value.object) {
    const std::string at = Key(path, deviceName);
    if (!deviceNames.Insert(deviceName)) Fail(at, "the device is given twice (names ignore case)");
    ExpectFields(v, at, {"openAccess", "smartVersion", "identify", "packetIdentify", "storageQuery", "targets"});
    DeviceModel device;
    device.name = deviceName;
    // A request that is not named keeps its optional empty, which stays distinct from one that is
    // given with "ok": false.
    for (const auto& [name, field] : v.object) {
      const std::string p = Child(at, name);
      if (name == "openAccess") ReadAccess(field, p, device);
      if (name == "smartVersion") device.smartVersion = ReadSmartVersion(field, p);
      if (name == "identify") device.identify = ReadIdentify(field, p);
      if (name == "packetIdentify") device.packetIdentify = ReadIdentify(field, p);
      if (name == "storageQuery") device.storageQuery = ReadStorageQuery(field, p);
      if (name == "targets") ReadTargets(field, p, device);
    }
    devices.push_back(std::move(device));
  }
}

void ReadIdePorts(const Value& value, const std::string& path, IdePortsModel& ports) {
  ExpectFields(value, path, {"present", "errorAfterCommand", "identify"});
  // The section itself switches the ports on, against the model's default; "present": false can
  // still switch them off.
  ports.present = true;
  for (const auto& [name, field] : value.object) {
    const std::string p = Child(path, name);
    if (name == "present") ports.present = Boolean(field, p);
    if (name == "errorAfterCommand") ports.errorAfterCommand = Boolean(field, p);
    if (name == "identify") ports.identify = ReadIdentify(field, p);
  }
}

void ReadPhysicalMemory(const Value& value, const std::string& path, PhysicalMemoryModel& memory) {
  ExpectFields(value, path, {"readable", "fill", "writes", "openStatus"});
  memory.readable = true;
  // Applied before the loop, wherever "fill" stands in the file; inside the loop it could wipe out
  // writes listed ahead of it. Without it the area stays zero.
  if (const Value* fill = value.Find("fill")) memory.area.assign(kFirmwareAreaSize, Unsigned8(*fill, Child(path, "fill")));
  for (const auto& [name, field] : value.object) {
    const std::string p = Child(path, name);
    if (name == "readable") memory.readable = Boolean(field, p);
    if (name == "openStatus") {
      memory.openStatus = Result32(field, p);
      // A failing NTSTATUS is negative as a signed number, as the default 0xC0000022 is, so zero
      // and positive values are refused.
      if (memory.openStatus >= 0) Fail(p, "expected a failing (negative) status");
    }
    if (name != "writes") continue;
    ExpectArray(field, p);
    // The writes are applied in file order, so where two overlap the later one wins.
    for (std::size_t i = 0; i < field.array.size(); ++i) {
      const Value& write = field.array[i];
      const std::string wp = Index(p, i);
      ExpectFields(write, wp, {"address", "text", "hex"});
      const Value* address = write.Find("address");
      if (address == nullptr) Fail(Child(wp, "address"), "missing");
      const std::uint32_t at = Unsigned32(*address, Child(wp, "address"));
      const Value* text = write.Find("text");
      const Value* hex = write.Find("hex");
      // The two sides are equal when both fields are given and when neither is, so exactly one
      // gets through.
      if ((text == nullptr) == (hex == nullptr)) Fail(wp, "expected one of text or hex");
      Bytes bytes;
      if (text != nullptr) {
        const std::string t = Text(*text, Child(wp, "text"));
        bytes.assign(t.begin(), t.end());
      } else {
        bytes = HexBytes(*hex, Child(wp, "hex"));
      }
      // The sum is taken in 64 bits, because an address near 0xFFFFFFFF would wrap round in 32 and
      // pass. The end may touch 0x100000: 16 bytes at 0xFFFF0 fit, 17 do not.
      if (at < kFirmwareAreaStart || static_cast<std::uint64_t>(at) + bytes.size() > kFirmwareAreaStart + kFirmwareAreaSize) {
        Fail(Child(wp, "address"), "the bytes must lie within 0xF0000..0xFFFFF");
      }
      // The area starts at 0xF0000, so address 0xF0010 lands at index 0x10. The range check above
      // keeps the index below the area's 0x10000 bytes.
      for (std::size_t b = 0; b < bytes.size(); ++b) memory.area[at - kFirmwareAreaStart + b] = bytes[b];
    }
  }
}

}  // namespace vornel::sim::reader
