// Masking a captured machine: every serial, MAC and address becomes a stand-in of the same
// shape (same length, same character classes, same special values), derived from the original
// by a keyed hash, so the same value gets the same stand-in wherever it appears in one capture
// and nobody without the key can tell the original from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "inspect/captured_machine.h"

namespace vornel::inspect {

class Masker {
 public:
  // `key`: at least 16 bytes, random per capture unless the user keeps one in a file.
  explicit Masker(std::vector<std::uint8_t> key) : m_key(std::move(key)) {}

  // Digits stay digits, upper and lower case letters stay letters of their case (hex digits
  // stay hex digits in a text of hex digits only), everything else stays as it is.
  std::string Text(const std::string& text, const char* kind) const;
  // A serial as drives and WMI give them: a text of hex digit pairs that spell printable
  // characters is masked as those characters, then written back in hex.
  std::string Serial(const std::string& text) const;
  // A hardware address: all zero and all 0xFF stay; the group and local bits of the first
  // byte stay.
  Bytes Mac(const Bytes& address) const;
  // MAC addresses written as six hex pairs with ':' or '-' inside a text.
  std::string MacsInText(const std::string& text) const;
  // An IPv4 address in network byte order: 0.0.0.0, loopback and broadcast stay; the first
  // number stays (the library ranks addresses by it); the others keep their digit counts.
  std::uint32_t Ipv4(std::uint32_t networkOrder) const;
  // Dotted IPv4 texts and IPv6 texts inside a text.
  std::string AddressesInText(const std::string& text) const;
  std::uint32_t Number32(std::uint32_t value, const char* kind) const;
  // A 16-bit number: 0 and 0xFFFF stay, any other value becomes another that is neither.
  std::uint16_t Number16(std::uint16_t value, const char* kind) const;
  // As Text, with the stand-in chosen by the text's upper-case form and the original's case
  // put back, so names that differ only in case (a host name and its NetBIOS form, two
  // spellings of one registry key) keep one stand-in.
  std::string CaseFolded(const std::string& text, const char* kind) const;
  // A host name: each part between dots masked on its own, case folded, so the computer name
  // (the first part, upper-cased) keeps the stand-in of the host name's first part.
  std::string HostName(const std::string& name) const;
  // GUIDs (8-4-4-4-12 hex digits) and MACs spelled as 12 hex digits without separators
  // ("enx001a2b3c4d5e") inside a name; the network adapter class GUID of the registry stays.
  std::string AdapterName(const std::string& name) const;
  // Bytes that are partly text (the firmware area): letters and digits as Text masks them,
  // control bytes and bytes above 0x7E other bytes of their range; zero bytes and the other
  // printable characters stay.
  std::string Area(const std::string& bytes, const char* kind) const;
  // A folder path: each part between separators masked on its own, case folded; a drive
  // ("C:") stays.
  std::string Path(const std::string& path) const;

  void Apply(CapturedMachine& machine) const;

 private:
  // `count` bytes of HMAC-MD5 under the key, in counter mode over (kind, value).
  std::vector<std::uint8_t> Stream(const char* kind, const std::string& value, std::size_t count) const;

  std::vector<std::uint8_t> m_key;
};

}  // namespace vornel::inspect
