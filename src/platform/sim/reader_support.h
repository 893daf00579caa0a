// Shared pieces of the machine-file reader: field paths for messages, the check for unknown
// fields, and the readers of numbers, texts and byte strings. A malformed field stops the
// reading with a FieldError that names it; the public reader turns it into an error value.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "platform/sim/json.h"
#include "platform/sim/machine.h"

namespace vornel::sim::reader {

using json::Value;

struct FieldError : std::runtime_error {
  explicit FieldError(const std::string& message) : std::runtime_error(message) {}
};

[[noreturn]] void Fail(const std::string& path, const std::string& message);

// "a.b", "a[3]", "a[\"key\"]".
std::string Child(const std::string& path, const std::string& field);
std::string Index(const std::string& path, std::size_t index);
std::string Key(const std::string& path, const std::string& key);

// Fails unless `value` is an object whose fields all belong to `allowed`.
void ExpectFields(const Value& value, const std::string& path, std::initializer_list<const char*> allowed);
void ExpectArray(const Value& value, const std::string& path);

// Numbers: JSON integers or "0x" hex strings, within [minimum, maximum].
std::int64_t Integer(const Value& value, const std::string& path, std::int64_t minimum, std::int64_t maximum);
std::uint64_t Unsigned64(const Value& value, const std::string& path);
std::uint32_t Unsigned32(const Value& value, const std::string& path);
std::uint16_t Unsigned16(const Value& value, const std::string& path);
std::uint8_t Unsigned8(const Value& value, const std::string& path);
// A signed 32-bit result (HRESULT, NTSTATUS); also accepted in its unsigned spelling.
std::int32_t Result32(const Value& value, const std::string& path);
// A signed 32-bit integer, also accepted in its unsigned spelling.
std::int32_t Signed32(const Value& value, const std::string& path);
bool Boolean(const Value& value, const std::string& path);

// A text: a JSON string of characters U+0000..U+00FF, taken as bytes.
std::string Text(const Value& value, const std::string& path);
// Hex digits, two a byte.
Bytes HexBytes(const Value& value, const std::string& path);
// A text, or {"hex": "..."} for exact bytes; `isText` tells which form was used.
Bytes TextOrHex(const Value& value, const std::string& path, bool* isText);

// Byte strings compared as Windows compares names: ASCII letters without regard to case.
bool SameName(const std::string& a, const std::string& b);
std::string UpperAscii(const std::string& text);

// Sections of the file, each in its own source file.
void ReadWmi(const Value& value, const std::string& path, WmiModel& wmi);
void ReadDevices(const Value& value, const std::string& path, std::vector<DeviceModel>& devices);
IdentifyModel ReadIdentify(const Value& value, const std::string& path);
void ReadIdePorts(const Value& value, const std::string& path, IdePortsModel& ports);
void ReadPhysicalMemory(const Value& value, const std::string& path, PhysicalMemoryModel& memory);
void ReadAdaptersInfo(const Value& value, const std::string& path, AdaptersInfoModel& model);
void ReadAdaptersAddresses(const Value& value, const std::string& path, AdaptersAddressesModel& model);
void ReadTcp(const Value& value, const std::string& path, TcpModel& tcp);
void ReadSockets(const Value& value, const std::string& path, SocketsModel& sockets);
std::uint32_t DottedAddress(const std::string& text, const std::string& path);

}  // namespace vornel::sim::reader
