// The getters over the snapshot: one request, one short list, the result code passed on.
#include "wmi/wmi_getters.h"

#include "collector/source_note.h"

namespace vornel {
namespace {

// Each getter is one source of its fact: it answers when its result is 0.
std::int32_t Noted(const char* source, std::int32_t result) {
  NoteSource(source, result == 0);
  return result;
}

// Expects a flag with exactly one bit set, since only then does one value come back. A failed load
// appends nothing, so the size test turns the dispatcher's -1 into the -2 the getters promise. An
// empty slot still appends one string, so that case passes through as -3 with out untouched.
std::int32_t GetSingleValue(std::uint32_t flag, std::string& out) {
  std::vector<std::string> values;
  const std::int32_t result = WmiGetValues(flag, values);
  if (values.size() != 1) return -2;
  if (result == 0) out = values[0];
  return result;
}

// Returns -1 for a character that is no hexadecimal digit, so the caller can tell it from a real
// zero.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// For example, digits that begin 32314443 decode to "21DC", and swapping each pair of neighbours
// gives "12CD".
std::string DecodeWmiDiskSerial(const std::string& value) {
  if (value.size() != 40) return value;
  std::string decoded;
  for (std::size_t i = 0; i < 20; ++i) {
    const int high = HexDigitValue(value[2 * i]);
    const int low = HexDigitValue(value[2 * i + 1]);
    // A pair holding a non-hexadecimal character ends the decoding; the bytes before it are kept
    // and still swapped.
    if (high < 0 || low < 0) break;
    const char byte = static_cast<char>(high * 16 + low);
    decoded.push_back(byte);
  }
  // A decoded zero byte ends the text.
  const std::size_t nul = decoded.find('\0');
  if (nul != std::string::npos) decoded.resize(nul);
  // Exchange neighbours; an unpaired last byte swaps with the terminator and is dropped.
  std::string swapped;
  // The bound is i + 1 < size() because size() - 1 would wrap around for an empty string.
  for (std::size_t i = 0; i + 1 < decoded.size(); i += 2) {
    swapped.push_back(decoded[i + 1]);
    swapped.push_back(decoded[i]);
  }
  return swapped;
}

std::int32_t WmiGetMacAddresses(std::string& connectedMac, std::string& macList) {
  std::vector<std::string> values;
  const std::int32_t result = WmiGetValues(WMI_MAC_CONNECTED | WMI_MAC_LIST, values);
  // Checked before indexing, since a failed load leaves the vector empty. When both values are
  // there, bit order puts the connected MAC first.
  if (values.size() != 2) return Noted("WMI snapshot: adapter MACs", -2);
  if (result == 0) {
    connectedMac = values[0];
    macList = values[1];
  }
  return Noted("WMI snapshot: adapter MACs", result);
}

std::int32_t WmiGetDiskSerial(std::string& text) {
  std::string value;
  // Read into a local first, because the raw form must be decoded before the caller sees it.
  const std::int32_t result = GetSingleValue(WMI_DISK_SERIAL, value);
  if (result == 0) text = DecodeWmiDiskSerial(value);
  return Noted("WMI snapshot: disk serial", result);
}

std::int32_t WmiGetBiosSerial(std::string& text) {
  return Noted("WMI snapshot: BIOS serial", GetSingleValue(WMI_BIOS_SERIAL, text));
}
std::int32_t WmiGetBiosReleaseDate(std::string& text) {
  return Noted("WMI snapshot: BIOS release date", GetSingleValue(WMI_BIOS_DATE, text));
}
std::int32_t WmiGetIpAddress(std::string& text) {
  return Noted("WMI snapshot: IP address", GetSingleValue(WMI_IP_ADDRESS, text));
}
std::int32_t WmiGetCpuName(std::string& text) {
  return Noted("WMI snapshot: processor name", GetSingleValue(WMI_CPU_NAME, text));
}
std::int32_t WmiGetProcessorId(std::string& text) {
  return Noted("WMI snapshot: processor id", GetSingleValue(WMI_PROCESSOR_ID, text));
}
std::int32_t WmiGetComputerName(std::string& text) {
  return Noted("WMI snapshot: computer name", GetSingleValue(WMI_COMPUTER_NAME, text));
}

}  // namespace vornel
