// The seven queries of a snapshot load, run in their fixed order, and the selection rule of
// each: which objects count and which of their properties become snapshot values.
#include "wmi/wmi_catalogue.h"

#include <vector>

#include "platform/platform.h"
#include "wmi/wmi_handle.h"

namespace vornel {

const char* const kWmiQueryTexts[kWmiQueryCount] = {
    "select MACAddress,NetConnectionStatus,Name,PhysicalAdapter from win32_networkadapter",
    "select SerialNumber,ReleaseDate from win32_bios",
    "select IPAddress from win32_networkadapterconfiguration where macaddress = '%s'",
    "select name,processorid from win32_processor",
    "select csname from win32_operatingsystem",
    "select manufacturer,model from win32_computersystem",
    "select SerialNumber,deviceid from win32_diskdrive",
};

namespace {

using platform::WmiPropertyResult;
using platform::WmiValue;
using Properties = std::vector<WmiPropertyResult>;
using SelectionRule = void (*)(const Properties&, WmiCollectedValues&);

constexpr int kConnectedStatus = 2;
constexpr std::int32_t kCimStringList = platform::kCimString | platform::kCimFlagArray;

struct PropertyName {
  const char* name;
  bool wantCimType;
};

// One query of the catalogue; its text is kWmiQueryTexts at the same position.
struct CatalogueQuery {
  std::vector<PropertyName> properties;
  SelectionRule select;
};

bool IsUsable(const WmiPropertyResult& property, WmiValue::Kind kind) {
  return property.hr == platform::kSOk && property.value.kind == kind;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A physical adapter with a MAC and a name that does not call itself virtual.
void SelectNetworkAdapter(const Properties& p, WmiCollectedValues& values) {
  const WmiPropertyResult& mac = p[0];
  const WmiPropertyResult& status = p[1];
  const WmiPropertyResult& name = p[2];
  const WmiPropertyResult& physical = p[3];
  if (!IsUsable(mac, WmiValue::Kind::Text) || !IsUsable(name, WmiValue::Kind::Text)) return;
  if (!IsUsable(physical, WmiValue::Kind::Bool) || !physical.value.truth) return;
  if (Contains(name.value.text, "Virtual") || Contains(name.value.text, "virtual")) return;

  std::string& connectedMac = values[kSlotConnectedMac];
  if (connectedMac.empty() && IsUsable(status, WmiValue::Kind::Int32) && status.value.integer == kConnectedStatus) {
    connectedMac = mac.value.text;
  }
  std::string& macList = values[kSlotMacList];
  macList += ";";
  macList += mac.value.text;
  macList.erase(0, macList.find_first_not_of(';'));
}

// Both texts of one object, or neither.
template <int First, int Second>
void SelectPair(const Properties& p, WmiCollectedValues& values) {
  if (!IsUsable(p[0], WmiValue::Kind::Text) || !IsUsable(p[1], WmiValue::Kind::Text)) return;
  values[First] = p[0].value.text;
  values[Second] = p[1].value.text;
}

// A single address, or the first non-empty entry of a list of strings.
void SelectIpAddress(const Properties& p, WmiCollectedValues& values) {
  const WmiPropertyResult& address = p[0];
  if (IsUsable(address, WmiValue::Kind::Text)) {
    values[kSlotIpAddress] = address.value.text;
    return;
  }
  if (address.cimType != kCimStringList || address.value.kind != WmiValue::Kind::TextList) return;
  for (const std::string& entry : address.value.list) {
    if (!entry.empty()) {
      values[kSlotIpAddress] = entry;
      return;
    }
  }
}

void SelectComputerName(const Properties& p, WmiCollectedValues& values) {
  if (IsUsable(p[0], WmiValue::Kind::Text)) values[kSlotComputerName] = p[0].value.text;
}

// The first drive, unless the drive named PHYSICALDRIVE0 comes later.
void SelectDiskDrive(const Properties& p, WmiCollectedValues& values) {
  const WmiPropertyResult& serial = p[0];
  const WmiPropertyResult& deviceId = p[1];
  if (!IsUsable(serial, WmiValue::Kind::Text) || !IsUsable(deviceId, WmiValue::Kind::Text)) return;
  std::string& diskSerial = values[kSlotDiskSerial];
  if (Contains(deviceId.value.text, "PHYSICALDRIVE0") || diskSerial.empty()) diskSerial = serial.value.text;
}

const std::vector<CatalogueQuery>& Catalogue() {
  static const std::vector<CatalogueQuery> catalogue = {
      {{{"MACAddress", false}, {"NetConnectionStatus", false}, {"Name", false}, {"PhysicalAdapter", false}},
       SelectNetworkAdapter},
      {{{"SerialNumber", false}, {"ReleaseDate", false}}, SelectPair<kSlotBiosSerial, kSlotBiosDate>},
      {{{"IPAddress", true}}, SelectIpAddress},
      {{{"name", false}, {"processorid", false}}, SelectPair<kSlotCpuName, kSlotProcessorId>},
      {{{"csname", false}}, SelectComputerName},
      {{{"manufacturer", false}, {"model", false}}, SelectPair<kSlotManufacturer, kSlotModel>},
      {{{"SerialNumber", false}, {"deviceid", false}}, SelectDiskDrive},
  };
  return catalogue;
}

constexpr std::size_t kAdapterConfigurationIndex = kWmiAdapterConfigurationQueryIndex;
constexpr int kNextTries = 3;

// The next object of the enumeration, or none when it is over. A result other than 0 uses
// up one of three tries (the no-wait time-out among them).
WmiHandle NextObject(platform::Handle enumerator) {
  auto& wmi = platform::Current().wmi;
  for (int attempt = 0; attempt < kNextTries; ++attempt) {
    const platform::WmiNextResult next = wmi.Next(enumerator, platform::kWbemNoWait);
    WmiHandle object(next.object);
    if (next.hr == platform::kSOk) return object;
  }
  return WmiHandle();
}

// false when the service refuses the query or hands back no enumerator.
bool RunQuery(platform::Handle services, const std::string& text, const CatalogueQuery& query,
              WmiCollectedValues& values) {
  auto& wmi = platform::Current().wmi;
  const platform::InterfaceResult executed = wmi.ExecQuery(services, "WQL", text, platform::kWbemFlagForwardOnly);
  const WmiHandle enumerator(executed.object);
  if (executed.hr < 0 || !enumerator) return false;

  while (const WmiHandle object = NextObject(enumerator.Get())) {
    Properties properties;
    properties.reserve(query.properties.size());
    for (const PropertyName& property : query.properties) {
      properties.push_back(wmi.Get(object.Get(), property.name, property.wantCimType));
    }
    query.select(properties, values);
  }
  return true;
}

}  // namespace

std::string WmiAdapterConfigurationQuery(const std::string& mac) {
  std::string literal;
  for (const char c : mac) {
    if (c == '\\' || c == '\'') literal.push_back('\\');
    literal.push_back(c);
  }
  const std::string format = kWmiQueryTexts[kAdapterConfigurationIndex];
  const std::size_t hole = format.find("%s");
  return format.substr(0, hole) + literal + format.substr(hole + 2);
}

WmiCatalogueOutcome RunWmiCatalogue(platform::Handle services, WmiCollectedValues& values) {
  const std::vector<CatalogueQuery>& catalogue = Catalogue();
  for (std::size_t index = 0; index < catalogue.size(); ++index) {
    const CatalogueQuery& query = catalogue[index];
    std::string text = kWmiQueryTexts[index];
    if (index == kAdapterConfigurationIndex) {
      // Without a connected adapter there is no address to ask for.
      if (values[kSlotConnectedMac].empty()) continue;
      text = WmiAdapterConfigurationQuery(values[kSlotConnectedMac]);
    }
    if (!RunQuery(services, text, query, values)) return WmiCatalogueOutcome::Refused;
  }
  return WmiCatalogueOutcome::Complete;
}

}  // namespace vornel
