// The adapter table's texts and its flag rules: a MAC in the list's lower-case hyphenated
// form, whether an adapter fits a flag word, and the list of the adapters that fit. Nothing
// here reaches the platform.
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

}  // namespace

std::string AdapterMacText(const std::vector<std::uint8_t>& address) {
  return FormatSix("%02x-%02x-%02x-%02x-%02x-%02x", address);
}

// An operational adapter's entry: the same six bytes in upper case, followed by ";".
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

}  // namespace vornel
