// The adapter table and the MAC list behind DLL_VN_GetMACInfo: the companion's answer first,
// then the WMI snapshot's list of physical adapters, then the adapter table filtered by the
// host's flag word.
#include "collector/hardware_collector.h"
#include "collector/source_note.h"
#include "net/identity_plugin.h"
#include "net/network_identity.h"
#include "platform/platform.h"
#include "wmi/wmi_getters.h"

namespace vornel {
namespace {

constexpr std::uint32_t kFirstAdaptersInfoSize = 640;  // room for one entry

}  // namespace

std::vector<AdapterRecord> ListAdapters() {
  auto& ipHelper = platform::Current().ipHelper;
  platform::AdaptersInfoResult table = ipHelper.GetAdaptersInfo(kFirstAdaptersInfoSize);
  if (table.result == platform::kErrorBufferOverflow) table = ipHelper.GetAdaptersInfo(table.requiredSize);
  std::vector<AdapterRecord> adapters;
  if (table.result != platform::kErrorSuccess) return adapters;
  for (const platform::AdapterInfoEntry& entry : table.adapters) {
    AdapterRecord record;
    record.macText = AdapterMacText(entry.address);
    record.mediaKind = kMediaNone;
    record.busKind = ClassifyAdapter(entry.adapterName, record.mediaKind);
    if (entry.ipAddress != 0) record.ipAddress = DottedAddress(entry.ipAddress);
    if (record.macText == "00-00-00-00-00-00") continue;
    adapters.push_back(record);
  }
  return adapters;
}

MacList BuildMacList(std::uint32_t flags) { return MacListFrom(ListAdapters(), flags); }

std::int32_t CountMatchingAdapters(std::uint32_t flags) {
  std::int32_t count = 0;
  for (const AdapterRecord& adapter : ListAdapters()) count += AdapterMatches(adapter, flags) ? 1 : 0;
  return count;
}

int CHardwareCollector::GetMacInfo(std::string& text, std::uint32_t flags) {
  std::string answer;
  if (QueryIdentityPlugin(answer, kPluginFieldMacList) == 1) {
    text = answer;
    return 1;
  }
  std::string connectedMac, macList;
  if (WmiGetMacAddresses(connectedMac, macList) == 0) {
    text = macList;
    return 1;
  }
  text = BuildMacList(flags).text;
  return NoteSource("adapter table", !text.empty()) ? 1 : 0;
}

}  // namespace vornel
