// Network identity: the adapter table and its MAC list, the physical-adapter test, the
// operational-adapter and TCP lookups, and the pure text rules they share. The collector's
// GetMacInfo, SelectIdentifyingMac and GetLocalIp are built from these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/normalize.h"
#include "vornel/vornel.h"

namespace vornel {

// The adapter kind flags ADAPTER_PCI ... ADAPTER_MEDIA_2 come from the public header: an
// adapter matches a flag word when the rule of one set bit fits it.
// The flag word the library itself asks with: every adapter not root-enumerated, and a
// root-enumerated one with a media kind.
constexpr std::uint32_t kLibraryAdapterFlags = ADAPTER_ALL_BUT_ROOT;

constexpr std::int32_t kBusPci = 1;
constexpr std::int32_t kBusUsb = 2;
constexpr std::int32_t kBusPcmcia = 4;
constexpr std::int32_t kBusRoot = 8;
constexpr std::int32_t kMediaNone = -1;
constexpr std::int32_t kMedia1 = 16;
constexpr std::int32_t kMedia2 = 32;

// One adapter of the adapter table, in table order.
struct AdapterRecord {
  std::string macText;            // "%02x-%02x-%02x-%02x-%02x-%02x" of the first six address bytes
  std::int32_t busKind = kBusRoot;
  std::int32_t mediaKind = kMediaNone;
  std::string ipAddress;          // the adapter's first IPv4 address, dotted; empty when it has none
};

struct MacList {
  std::string text;               // each matching macText followed by ";"
  std::int32_t count = 0;
};

// ---- pure rules, no platform

// The first six bytes of a hardware address (missing bytes count as zero, as in the table's
// zero-filled eight-byte field), lower-case hexadecimal joined by hyphens.
std::string AdapterMacText(const std::vector<std::uint8_t>& address);
// The same six bytes in upper case, followed by ";": one operational adapter's entry.
std::string UpAdapterEntry(const std::vector<std::uint8_t>& address);
// Whether the adapter fits the rule of at least one bit set in `flags`.
bool AdapterMatches(const AdapterRecord& adapter, std::uint32_t flags);
MacList MacListFrom(const std::vector<AdapterRecord>& adapters, std::uint32_t flags);
// The bus kind a PnpInstanceID begins with ("PCI" 1, "PCMCIA" 4, "USB" 2, "ROOT" 8, else 1).
std::int32_t BusKindFromInstanceId(const std::string& instanceId);
// The media kind after a MediaSubType value (its first four bytes, little-endian): 1 gives
// 16, 2 gives 32, anything else leaves `mediaKind` alone.
void ApplyMediaSubType(const std::vector<std::uint8_t>& value, std::int32_t& mediaKind);
// The cut of the operational-adapter lookup: no ";" empties the text, a first ";" at p > 0
// keeps the p bytes before it, a ";" in first place leaves the text alone.
void CutUpAdapterText(std::string& text);
// The cut of the selection's answer: a ";" anywhere after the first byte keeps what stands
// before the first ";".
void CutSelectedMac(std::string& text);
// Upper-cases the ASCII letters, leaving the trail byte of a two-byte character alone.
void UpperCaseText(std::string& text, LeadByteTest isLeadByte);
// An IPv4 address in network byte order (as the platform carries it) in dotted decimal.
std::string DottedAddress(std::uint32_t networkOrder);
// The prefix ranking: each address in turn replaces `text` only when its leading three
// bytes rank strictly above those of `text` ("202", "172", "168", "192", "127").
void RankAddresses(const std::vector<std::string>& addresses, std::string& text);
// The PCI entry smallest in byte order, among macTexts.
std::string SmallestMac(const std::vector<AdapterRecord>& adapters);

// ---- through the platform

// The physical-adapter test over the network class's Connection key of `adapterName`.
std::int32_t ClassifyAdapter(const std::string& adapterName, std::int32_t& mediaKind);
// The adapter table, classified, all-zero addresses dropped; empty when it cannot be read.
std::vector<AdapterRecord> ListAdapters();
MacList BuildMacList(std::uint32_t flags);
std::int32_t CountMatchingAdapters(std::uint32_t flags);
// Appends the operational adapters' entries to `text`, cuts it, returns the entries appended.
int GetUpAdapterMac(std::string& text);
// The remote address of the process's first TCP row; false and `text` untouched when none.
bool FindOwnTcpPeer(std::string& text);
// The local address of the sorted table's first row towards `peer`, or "".
std::string FindLocalAddressToPeer(const std::string& peer);

}  // namespace vornel
