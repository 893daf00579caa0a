// An independent WMI reader for the end-to-end tests: asks the system's own WMI service, with
// query texts of its own, for the facts the library takes from its snapshot. It shares no
// code with the library.
#pragma once

#include <map>
#include <string>

namespace wmi_e2e {

// ProcessorId and Name of the first Win32_Processor, CSName of Win32_OperatingSystem and
// ReleaseDate of Win32_BIOS, by property name; empty when WMI cannot be reached. Enters and
// leaves COM on the calling thread itself.
std::map<std::string, std::string> ReadWmiFacts();

// The release date as the library shows it: "0+. " trimmed from the end, then the start.
std::string TrimmedReleaseDate(const std::string& date);

}  // namespace wmi_e2e
