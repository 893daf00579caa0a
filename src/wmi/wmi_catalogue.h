// The fixed catalogue of WMI queries that fills the snapshot, and the rules that pick each
// snapshot value out of the objects the queries return.
#pragma once

#include <array>
#include <string>

#include "platform/types.h"
#include "wmi/wmi_flags.h"

namespace vornel {

// One collected value per snapshot slot, in slot (flag bit) order.
enum WmiSlot : int {
  kSlotConnectedMac,
  kSlotMacList,
  kSlotDiskSerial,
  kSlotBiosSerial,
  kSlotBiosDate,
  kSlotIpAddress,
  kSlotCpuName,
  kSlotProcessorId,
  kSlotComputerName,
  kSlotManufacturer,
  kSlotModel,
};
using WmiCollectedValues = std::array<std::string, kWmiSlotCount>;

// The seven query texts in catalogue order: the one table of them, which the Linux WMI
// provider reads too. The third is a format whose "%s" takes the connected MAC;
// WmiAdapterConfigurationQuery fills it.
constexpr int kWmiQueryCount = 7;
constexpr int kWmiAdapterConfigurationQueryIndex = 2;
extern const char* const kWmiQueryTexts[kWmiQueryCount];

// The adapter-configuration query for one MAC, the MAC written as a WQL string literal
// (backslash and apostrophe escaped with a backslash; a real MAC has neither).
std::string WmiAdapterConfigurationQuery(const std::string& mac);

enum class WmiCatalogueOutcome {
  Complete,  // every query ran; the values hold the outcome
  Refused,   // a query was refused or gave no enumerator; the values are to be dropped
};

// Runs the catalogue in order over the connected services, filling the values.
WmiCatalogueOutcome RunWmiCatalogue(platform::Handle services, WmiCollectedValues& values);

}  // namespace vornel
