// Typed property values of the Linux WMI provider and the sources of this machine.
#include "platform/linux/wmi_objects.h"

#include "platform/linux/processor.h"

namespace vornel::platform::linux_backend {
namespace {

// The provider's processor facts come from the backend's own CPUID.
CpuidRegisters ExecuteCpuid(std::uint32_t leaf) { return LinuxProcessor().Cpuid(leaf); }

}  // namespace

// Only the functions are stored here; nothing is read from the machine until a query calls them.
LinuxWmiSources MachineWmiSources() {
  LinuxWmiSources sources;
  sources.cpuid = ExecuteCpuid;
  sources.links = ReadNetLinks;
  sources.addresses = ReadNetLinkAddresses;
  return sources;
}

// Only nullopt becomes a null. An empty string stays a text value, and the CIM type is string in
// both cases, so a caller can tell "empty" from "none".
WmiProperty TextProperty(const std::string& name, const std::optional<std::string>& text) {
  WmiProperty property{name, {}, kCimString, {}};
  if (text) {
    property.value.kind = WmiValue::Kind::Text;
    property.value.text = *text;
  } else {
    property.value.kind = WmiValue::Kind::Null;
  }
  return property;
}

WmiProperty BoolProperty(const std::string& name, bool truth) {
  WmiProperty property{name, {}, kCimBoolean, {}};
  property.value.kind = WmiValue::Kind::Bool;
  property.value.truth = truth;
  return property;
}

// The value travels as a 32-bit integer while the CIM type says uint16. The number is stored
// unchecked, so the caller must keep it within 0 to 65535.
WmiProperty Uint16Property(const std::string& name, std::int32_t number) {
  WmiProperty property{name, {}, kCimUint16, {}};
  property.value.kind = WmiValue::Kind::Int32;
  property.value.integer = number;
  return property;
}

// An empty list is given as a null and not as an array of no elements, yet its type keeps the
// array flag; one address gives a list of one.
WmiProperty TextListProperty(const std::string& name, const std::vector<std::string>& list) {
  WmiProperty property{name, {}, kCimString | kCimFlagArray, {}};
  if (list.empty()) {
    property.value.kind = WmiValue::Kind::Null;
  } else {
    property.value.kind = WmiValue::Kind::TextList;
    property.value.list = list;
  }
  return property;
}

}  // namespace vornel::platform::linux_backend
