// The pure text rules of network identity: the two MAC forms, the flag rules, the bus and
// media kinds of a Connection key, the cuts of the selection, dotted addresses and the prefix
// ranking of the local IP. Nothing here reaches the platform.
#include <array>
#include <cstdio>

#include "net/network_identity.h"

namespace vornel {
namespace {

// The first six bytes of an eight-byte address field that holds `address` and zeros after it.
std::array<unsigned, 6> FirstSixBytes(const std::vector<std::uint8_t>& address) {
  std::array<unsigned, 6> bytes{};
  for (std::size_t i = 0; i < bytes.size() && i < address.size(); ++i) bytes[i] = address[i];
  return bytes;
}

std::string FormatSix(const char* format, const std::vector<std::uint8_t>& address) {
  const auto b = FirstSixBytes(address);
  char text[32];
  std::snprintf(text, sizeof text, format, b[0], b[1], b[2], b[3], b[4], b[5]);
  return text;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool BeginsIgnoringCase(const std::string& text, const char* prefix) {
  std::size_t i = 0;
  for (; prefix[i] != '\0'; ++i) {
    if (i >= text.size() || AsciiUpper(text[i]) != prefix[i]) return false;
  }
  return true;
}

constexpr const char* kRankedPrefixes[] = {"202", "172", "168", "192", "127"};

bool BeginsWith(const std::string& text, const char* prefix) { return text.compare(0, 3, prefix) == 0; }

}  // namespace

std::string AdapterMacText(const std::vector<std::uint8_t>& address) {
  return FormatSix("%02x-%02x-%02x-%02x-%02x-%02x", address);
}

std::string UpAdapterEntry(const std::vector<std::uint8_t>& address) {
  return FormatSix("%02X-%02X-%02X-%02X-%02X-%02X;", address);
}

bool AdapterMatches(const AdapterRecord& adapter, std::uint32_t flags) {
  return ((flags & ADAPTER_PCI) && adapter.busKind == kBusPci) || ((flags & ADAPTER_USB) && adapter.busKind == kBusUsb) ||
         ((flags & ADAPTER_PCMCIA) && adapter.busKind == kBusPcmcia) ||
         ((flags & ADAPTER_ROOT) && adapter.busKind == kBusRoot) ||
         ((flags & ADAPTER_MEDIA_1) && adapter.mediaKind == kMedia1) ||
         ((flags & ADAPTER_MEDIA_2) && adapter.mediaKind == kMedia2);
}

MacList MacListFrom(const std::vector<AdapterRecord>& adapters, std::uint32_t flags) {
  MacList list;
  for (const AdapterRecord& adapter : adapters) {
    if (!AdapterMatches(adapter, flags)) continue;
    list.text += adapter.macText;
    list.text += ';';
    ++list.count;
  }
  return list;
}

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

void CutUpAdapterText(std::string& text) {
  const std::size_t p = text.find(';');
  if (p == std::string::npos) {
    text.clear();
  } else if (p > 0) {
    text.resize(p);
  }
}

void CutSelectedMac(std::string& text) {
  if (text.size() > 1 && text.find(';', 1) != std::string::npos) text.resize(text.find(';'));
}

void UpperCaseText(std::string& text, LeadByteQuery isLeadByte) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isLeadByte != nullptr && isLeadByte(static_cast<unsigned char>(text[i]))) {
      ++i;  // the trail byte belongs to the character
      continue;
    }
    text[i] = AsciiUpper(text[i]);
  }
}

std::string DottedAddress(std::uint32_t networkOrder) {
  // The bytes in memory order: the low byte of the value is the first group.
  return std::to_string(networkOrder & 0xFF) + "." + std::to_string((networkOrder >> 8) & 0xFF) + "." +
         std::to_string((networkOrder >> 16) & 0xFF) + "." + std::to_string(networkOrder >> 24);
}

void RankAddresses(const std::vector<std::string>& addresses, std::string& text) {
  for (const std::string& address : addresses) {
    for (const char* prefix : kRankedPrefixes) {
      if (BeginsWith(text, prefix)) break;
      if (BeginsWith(address, prefix)) {
        text = address;
        break;
      }
    }
  }
}

std::string SmallestMac(const std::vector<AdapterRecord>& adapters) {
  std::string smallest;
  for (const AdapterRecord& adapter : adapters) {
    if (smallest.empty() || adapter.macText < smallest) smallest = adapter.macText;
  }
  return smallest;
}

}  // namespace vornel
