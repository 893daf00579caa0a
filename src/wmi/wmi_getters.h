// The dispatcher over the WMI snapshot and the getters the probes ask. Each answers 0 when
// every value asked for is present and non-empty; -2 when the snapshot delivered nothing
// (its load failed); -3 when a value is empty. Outputs change only on 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wmi/wmi_flags.h"

namespace vornel {

// Loads the snapshot when needed, then appends the slot of every set bit in bit order.
// 0, -1 (the load failed; nothing appended) or -3 (a value is empty).
std::int32_t WmiGetValues(std::uint32_t flags, std::vector<std::string>& values);

std::int32_t WmiGetMacAddresses(std::string& connectedMac, std::string& macList);
std::int32_t WmiGetDiskSerial(std::string& text);
std::int32_t WmiGetBiosSerial(std::string& text);
std::int32_t WmiGetBiosReleaseDate(std::string& text);
std::int32_t WmiGetIpAddress(std::string& text);
std::int32_t WmiGetCpuName(std::string& text);
std::int32_t WmiGetProcessorId(std::string& text);
std::int32_t WmiGetComputerName(std::string& text);

// The 40-digit form some drives report: hexadecimal pairs, byte-swapped. Any other length
// is returned unchanged.
std::string DecodeWmiDiskSerial(const std::string& value);

}  // namespace vornel
