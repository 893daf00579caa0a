// The one MAC that identifies the machine: the WMI snapshot's connected physical adapter,
// else the first operational adapter, else the first PCI adapter of the adapter table (or
// the one the host's MAC_TCP setting picks among several), else the MAC list for 0xF7, cut
// to its first entry and upper-cased.
#include "collector/hardware_collector.h"
#include "collector/source_note.h"
#include "config/host_config.h"
#include "net/network_identity.h"
#include "platform/platform.h"
#include "wmi/wmi_getters.h"

namespace vornel {
namespace {

constexpr std::uint32_t kAfInet = 2;
constexpr std::uint32_t kGaaFlagIncludePrefix = 0x10;
constexpr std::uint32_t kFirstAdaptersAddressesSize = 144;

// The operational adapters' entries, or nothing when the table cannot be read whole.
std::vector<std::string> UpAdapterEntries() {
  std::vector<std::string> entries;
  auto& ipHelper = platform::Current().ipHelper;
  if (!ipHelper.HasGetAdaptersAddresses()) return entries;
  const platform::AdaptersAddressesResult sizing =
      ipHelper.GetAdaptersAddresses(kAfInet, kGaaFlagIncludePrefix, kFirstAdaptersAddressesSize);
  if (sizing.result != platform::kErrorBufferOverflow) return entries;
  const platform::AdaptersAddressesResult table =
      ipHelper.GetAdaptersAddresses(kAfInet, kGaaFlagIncludePrefix, sizing.requiredSize);
  if (table.result != platform::kErrorSuccess) return entries;
  for (const platform::AdapterAddressesEntry& adapter : table.adapters) {
    if (adapter.operStatus != 1) continue;
    std::string entry = UpAdapterEntry(adapter.address);
    if (entry != "00-00-00-00-00-00;") entries.push_back(entry);
  }
  return entries;
}

// The host's MAC_TCP choice among several PCI adapters, as a list entry; empty when the host
// sets no choice. "1": the adapter whose first IPv4 address is the local end of the process's
// own TCP traffic, else the first; any other value: the smallest address in byte order.
std::string ConfiguredPciChoice(const std::vector<AdapterRecord>& pciAdapters) {
  const std::string choice = GetConfigValue(LoadHostConfig(), "SYSTEM", "MAC_TCP", "");
  if (choice.empty() || pciAdapters.empty()) return std::string();
  if (choice != "1") return SmallestMac(pciAdapters) + ";";
  std::string peer;
  if (FindOwnTcpPeer(peer) && !peer.empty()) {
    const std::string local = FindLocalAddressToPeer(peer);
    for (const AdapterRecord& adapter : pciAdapters) {
      if (!local.empty() && adapter.ipAddress == local) return adapter.macText + ";";
    }
  }
  return pciAdapters.front().macText + ";";
}

}  // namespace

int GetUpAdapterMac(std::string& text) {
  const std::vector<std::string> entries = UpAdapterEntries();
  for (const std::string& entry : entries) text += entry;
  CutUpAdapterText(text);
  return static_cast<int>(entries.size());
}

int CHardwareCollector::SelectIdentifyingMac(std::string& text) {
  std::string connectedMac, macList;
  if (WmiGetMacAddresses(connectedMac, macList) == 0) {
    text = connectedMac;
    return 1;
  }
  int found = GetUpAdapterMac(text);
  if (!NoteSource("operational adapters", !text.empty())) {
    std::vector<AdapterRecord> pciAdapters;
    for (const AdapterRecord& adapter : ListAdapters()) {
      if (AdapterMatches(adapter, ADAPTER_PCI)) pciAdapters.push_back(adapter);
    }
    const MacList pciList = MacListFrom(pciAdapters, ADAPTER_PCI);
    text = pciList.text;
    found = pciList.count;
    if (pciList.count > 1) {
      const std::string configured = ConfiguredPciChoice(pciAdapters);
      if (!configured.empty()) text = configured;
    }
    NoteSource("PCI adapters of the adapter table", pciList.count > 0);
  }
  if (found <= 0) GetMacInfo(text, kLibraryAdapterFlags);
  CutSelectedMac(text);
  UpperCaseText(text, SystemLeadByte);
  if (found <= 0 && WmiGetMacAddresses(connectedMac, macList) == 0) {
    text = connectedMac;
    found = 1;
  }
  return found > 0 ? 1 : 0;
}

}  // namespace vornel
