// The physical-adapter test's rules over an adapter's Connection key: the bus its
// PnpInstanceID begins with, and the media kind of its MediaSubType. Nothing here reaches the
// platform.
#include "net/network_identity.h"
#include "text/ascii_text.h"

namespace vornel {

std::int32_t BusKindFromInstanceId(const std::string& instanceId) {
  if (BeginsIgnoringCase(instanceId, "PCI")) return kBusPci;
  if (BeginsIgnoringCase(instanceId, "PCMCIA")) return kBusPcmcia;
  if (BeginsIgnoringCase(instanceId, "USB")) return kBusUsb;
  if (BeginsIgnoringCase(instanceId, "ROOT")) return kBusRoot;
  return kBusPci;
}

void ApplyMediaSubType(const std::vector<std::uint8_t>& value, std::int32_t& mediaKind) {
  std::uint32_t number = 0;
  for (std::size_t i = 0; i < 4 && i < value.size(); ++i) number |= static_cast<std::uint32_t>(value[i]) << (8 * i);
  if (number == 1) mediaKind = kMedia1;
  if (number == 2) mediaKind = kMedia2;
}

}  // namespace vornel
