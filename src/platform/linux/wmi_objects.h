// The objects the Linux WMI provider hands out: named, typed property values, and the
// machine sources they are read from.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/net_links.h"
#include "platform/processor.h"
#include "platform/wmi.h"

namespace vornel::platform::linux_backend {

// CIM types of the properties the provider answers.
constexpr std::int32_t kCimBoolean = 11;
constexpr std::int32_t kCimUint16 = 18;

struct WmiProperty {
  std::string name;
  WmiValue value;
  std::int32_t cimType = kCimString;
  std::string detail;  // where the value came from, or why there is none (for vornel explain)
};
using WmiObject = std::vector<WmiProperty>;

// What the answers come from besides the backend's file tree (which tests point at a
// fixture): the processor and the network namespace's links, replaceable in tests.
struct LinuxWmiSources {
  std::function<CpuidRegisters(std::uint32_t leaf)> cpuid;
  // The links of the caller's network namespace (netlink), and their IPv4 addresses added.
  std::function<std::optional<std::vector<NetLink>>()> links;
  std::function<bool(std::vector<NetLink>& links)> addresses;
};

// The sources of this machine: the CPUID instruction and the kernel's link and address lists.
LinuxWmiSources MachineWmiSources();

WmiProperty TextProperty(const std::string& name, const std::optional<std::string>& text);
WmiProperty BoolProperty(const std::string& name, bool truth);
WmiProperty Uint16Property(const std::string& name, std::int32_t number);
WmiProperty TextListProperty(const std::string& name, const std::vector<std::string>& list);

// One object list per query of the catalogue.
std::vector<WmiObject> NetworkAdapterObjects(const LinuxWmiSources& sources);
std::vector<WmiObject> AdapterConfigurationObjects(const LinuxWmiSources& sources, const std::string& mac);
std::vector<WmiObject> BiosObjects();
std::vector<WmiObject> ProcessorObjects(const LinuxWmiSources& sources);
std::vector<WmiObject> OperatingSystemObjects();
std::vector<WmiObject> ComputerSystemObjects();
std::vector<WmiObject> DiskDriveObjects();

}  // namespace vornel::platform::linux_backend
