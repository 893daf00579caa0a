// The sources of a machine file that the library's identity facts come from, each as one
// value under the fact it feeds: WMI's objects, the companion's answer, each drive's identify
// record and storage descriptor, the firmware area's signature and serial, each adapter with
// its bus and medium, the host name and addresses, the CPUID leaves, the registry's BIOS date,
// each volume. A value is written for people: its texts in quotes.
#pragma once

#include <string>
#include <vector>

#include "inspect/diff_json.h"

namespace vornel::inspect::diff {

struct SourceValue {
  std::string group;  // the fact it feeds: "disk serial", "BIOS serial", "MAC", ...
  std::string name;   // the source within it: "PhysicalDrive0", "WMI Win32_BIOS.SerialNumber", ...
  std::string value;
};

std::vector<SourceValue> MachineSources(const JsonValue& machine);

// A text in quotes for people: a quote as \", bytes outside printable ASCII as \xNN.
std::string Quoted(const std::string& bytes);

}  // namespace vornel::inspect::diff
