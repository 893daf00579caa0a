// The masking rules and the keyed hash behind them (HMAC-MD5 in counter mode).
#include "inspect/mask.h"

#include <cstdio>

#include "identity/md5.h"

namespace vornel::inspect {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// The caller must have checked IsHexDigit first, as any other character gives a meaningless
// number.
int HexValue(char c) { return IsDigit(c) ? c - '0' : IsUpper(c) ? c - 'A' + 10 : c - 'a' + 10; }

std::string Md5Of(const std::string& bytes) {
  std::uint8_t digest[16];
  Md5Digest(bytes.data(), static_cast<std::uint32_t>(bytes.size()), digest);
  // The digest is 16 raw bytes that may contain zeros, so the length is passed and the result is
  // not treated as C text.
  return std::string(reinterpret_cast<const char*>(digest), 16);
}

// A MAC spelled as six hex pairs with one separator (':' or '-') at `at`; its length or 0.
std::size_t MacAt(const std::string& text, std::size_t at) {
  // Six pairs and five separators make 17 characters. This test also covers the read at at + 2
  // below.
  if (at + 17 > text.size()) return 0;
  const char separator = text[at + 2];
  if (separator != ':' && separator != '-') return 0;
  for (std::size_t i = 0; i < 17; ++i) {
    const char c = text[at + i];
    // Positions 2, 5, 8, 11 and 14 must repeat the first separator, so a mix of ':' and '-' is
    // refused.
    if (i % 3 == 2 ? c != separator : !IsHexDigit(c)) return 0;
  }
  // A hex digit on either side, or the same separator in front, means the match would start or end
  // inside something longer, as in 00:11:22:33:44:556.
  if (at + 17 < text.size() && IsHexDigit(text[at + 17])) return 0;
  if (at > 0 && (IsHexDigit(text[at - 1]) || text[at - 1] == separator)) return 0;
  return 17;
}

}  // namespace

std::vector<std::uint8_t> Masker::Stream(const char* kind, const std::string& value, std::size_t count) const {
  // HMAC (RFC 2104) with MD5: the key padded to a block, inner and outer pads.
  std::string key(m_key.begin(), m_key.end());
  // A long key has to be hashed before the resize, which would otherwise just cut it at 64 bytes.
  // Shorter keys are filled up with zeros.
  if (key.size() > 64) key = Md5Of(key);
  key.resize(64, '\0');
  std::string inner(64, '\0'), outer(64, '\0');
  for (std::size_t i = 0; i < 64; ++i) {
    inner[i] = static_cast<char>(key[i] ^ 0x36);
    outer[i] = static_cast<char>(key[i] ^ 0x5C);
  }
  std::vector<std::uint8_t> stream;
  for (std::uint32_t block = 0; stream.size() < count; ++block) {
    // The zero after the kind keeps kind "a" with value "bc" apart from kind "ab" with value "c".
    std::string message = std::string(kind) + '\0' + value + '\0';
    // The block number makes each round differ, so a value can get more than one digest. For a
    // count of 20, two blocks give 32 bytes and the resize cuts them to 20. A count of 0 runs no
    // round.
    for (int b = 0; b < 4; ++b) message += static_cast<char>((block >> (8 * b)) & 0xFF);
    const std::string mac = Md5Of(outer + Md5Of(inner + message));
    stream.insert(stream.end(), mac.begin(), mac.end());
  }
  stream.resize(count);
  return stream;
}

std::string Masker::Text(const std::string& text, const char* kind) const {
  bool hexOnly = !text.empty();
  for (const char c : text) hexOnly = hexOnly && (IsHexDigit(c) || c == ' ' || c == '-' || c == ':' || c == '.');
  const std::vector<std::uint8_t> stream = Stream(kind, text, text.size());
  std::string masked = text;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const std::uint8_t r = stream[i];
    if (IsDigit(c)) {
      // Digits stay digits: a stream byte of 47 gives '7'. Characters that are neither digits nor
      // ASCII letters are left alone, which keeps length and punctuation.
      masked[i] = static_cast<char>('0' + r % 10);
    } else if (hexOnly && (IsUpper(c) || IsLower(c))) {
      masked[i] = static_cast<char>((IsUpper(c) ? 'A' : 'a') + r % 6);
    } else if (IsUpper(c)) {
      masked[i] = static_cast<char>('A' + r % 26);
    } else if (IsLower(c)) {
      masked[i] = static_cast<char>('a' + r % 26);
    }
  }
  // A stand-in never equals its original: the first maskable character moves on by one.
  if (masked == text) {
    // The step stays inside the character's own class: '9' goes to '0', and in a hex text 'F' goes
    // to 'A' because (5 + 1) % 6 is 0. A text without digits or letters has nothing to move and
    // comes back as it was.
    for (char& c : masked) {
      if (IsDigit(c)) {
        c = c == '9' ? '0' : static_cast<char>(c + 1);
        break;
      }
      if (IsUpper(c) || IsLower(c)) {
        const char base = IsUpper(c) ? 'A' : 'a';
        c = static_cast<char>(base + (c - base + 1) % (hexOnly ? 6 : 26));
        break;
      }
    }
  }
  return masked;
}

std::string Masker::Serial(const std::string& text) const {
  // Some serials are texts written as hex pairs. 41422D31 is "AB-1", so it is decoded, masked as
  // text and encoded again, and the 2D for '-' stays. Texts that are short or of odd length are
  // masked as they stand.
  bool pairs = text.size() >= 8 && text.size() % 2 == 0;
  std::string decoded;
  for (std::size_t i = 0; pairs && i < text.size(); i += 2) {
    if (!IsHexDigit(text[i]) || !IsHexDigit(text[i + 1])) {
      pairs = false;
      break;
    }
    const char byte = static_cast<char>(HexValue(text[i]) * 16 + HexValue(text[i + 1]));
    // Zero bytes pass as padding, but other unprintable bytes show that this is no encoded text.
    // 12345678 starts with 0x12 and therefore goes to Text directly.
    if (byte != 0 && (byte < 0x20 || byte > 0x7E)) pairs = false;
    decoded += byte;
  }
  if (!pairs) return Text(text, "serial");
  const std::string masked = Text(decoded, "serial");
  std::string encoded;
  for (std::size_t i = 0; i < masked.size(); ++i) {
    // Text keeps the length, so masked character i belongs to the pair at 2 * i, and the letter
    // case is taken from there.
    const bool upper = IsUpper(text[2 * i]) || IsUpper(text[2 * i + 1]);
    char pair[3];
    std::snprintf(pair, sizeof pair, upper ? "%02X" : "%02x", static_cast<unsigned char>(masked[i]));
    encoded += pair;
  }
  return encoded;
}

Bytes Masker::Mac(const Bytes& address) const {
  bool zero = true, ones = true;
  for (const auto b : address) {
    zero = zero && b == 0;
    ones = ones && b == 0xFF;
  }
  // Empty, all-zero and broadcast addresses identify no adapter and keep their meaning by staying
  // unchanged.
  if (address.empty() || zero || ones) return address;
  const std::vector<std::uint8_t> stream = Stream("mac", std::string(address.begin(), address.end()), address.size());
  Bytes masked(stream.begin(), stream.end());
  // The two low bits of the first byte mark group and locally administered addresses, so they are
  // kept. With 0x02 in the address and 0xB7 from the stream, the result is 0xB4 | 0x02 = 0xB6.
  masked[0] = static_cast<std::uint8_t>((masked[0] & 0xFC) | (address[0] & 0x03));
  if (masked == address) masked.back() ^= 0x01;
  return masked;
}

std::string Masker::MacsInText(const std::string& text) const {
  std::string out = text;
  for (std::size_t at = 0; at < out.size(); ++at) {
    if (MacAt(out, at) == 0) continue;
    Bytes address;
    for (std::size_t i = 0; i < 6; ++i) address.push_back(static_cast<std::uint8_t>(HexValue(out[at + 3 * i]) * 16 + HexValue(out[at + 3 * i + 1])));
    const Bytes masked = Mac(address);
    for (std::size_t i = 0; i < 6; ++i) {
      // Upper case is used unless the pair has a lower-case letter and no upper-case one. A pair
      // of digits alone thus counts as upper case.
      const bool upper = IsUpper(out[at + 3 * i]) || IsUpper(out[at + 3 * i + 1]) ||
                         !(IsLower(out[at + 3 * i]) || IsLower(out[at + 3 * i + 1]));
      char pair[3];
      std::snprintf(pair, sizeof pair, upper ? "%02X" : "%02x", masked[i]);
      out[at + 3 * i] = pair[0];
      out[at + 3 * i + 1] = pair[1];
    }
    at += 16;
  }
  return out;
}

std::uint32_t Masker::Ipv4(std::uint32_t networkOrder) const {
  std::uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = reinterpret_cast<const std::uint8_t*>(&networkOrder)[i];
  // The broadcast address and the 0.x and 127.x ranges have a special meaning and are returned as
  // they are.
  if (networkOrder == 0 || networkOrder == 0xFFFFFFFFu || b[0] == 127 || b[0] == 0) return networkOrder;
  const std::vector<std::uint8_t> stream = Stream("ipv4", std::string(reinterpret_cast<const char*>(b), 4), 6);
  // The first number is kept, so a 10.x address stays a 10.x address. The other three take two
  // stream bytes each, which is why six are asked for.
  std::uint8_t masked[4] = {b[0], 0, 0, 0};
  for (int i = 1; i < 4; ++i) {
    // Each number keeps its count of digits. With r = 261 a one-digit number becomes 1, a
    // two-digit one 10 + 81 = 91 and a three-digit one 100 + 105 = 205.
    const unsigned r = stream[2 * i - 2] | (stream[2 * i - 1] << 8);
    if (b[i] < 10) {
      masked[i] = static_cast<std::uint8_t>(r % 10);
    } else if (b[i] < 100) {
      masked[i] = static_cast<std::uint8_t>(10 + r % 90);
    } else {
      masked[i] = static_cast<std::uint8_t>(100 + r % 156);
    }
  }
  if (masked[1] == b[1] && masked[2] == b[2] && masked[3] == b[3]) {
    // Moves the last number on by one within its digit count: 9 goes to 0, 99 to 10 and 255 to
    // 100.
    masked[3] = static_cast<std::uint8_t>(b[3] < 10 ? (b[3] + 1) % 10 : b[3] < 100 ? 10 + (b[3] - 9) % 90 : 100 + (b[3] - 99) % 156);
  }
  std::uint32_t out = 0;
  for (int i = 0; i < 4; ++i) reinterpret_cast<std::uint8_t*>(&out)[i] = masked[i];
  return out;
}

std::string Masker::AddressesInText(const std::string& text) const {
  // Dotted IPv4: four numbers of one to three digits, each at most 255.
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    // A number can start an address only if no digit or dot stands before it. Otherwise 1.2.3.4.5
    // would be matched from its second number.
    if (IsDigit(text[i]) && (i == 0 || (!IsDigit(text[i - 1]) && text[i - 1] != '.'))) {
      std::size_t j = i;
      unsigned parts[4];
      int count = 0;
      bool ok = true;
      while (count < 4) {
        std::size_t start = j;
        unsigned value = 0;
        while (j < text.size() && IsDigit(text[j]) && j - start < 3) value = value * 10 + static_cast<unsigned>(text[j++] - '0');
        // Refuses a missing number, one above 255 and one with a fourth digit. Nothing has been
        // copied to out yet, so the scan just goes on with one character from i.
        if (j == start || value > 255 || (j < text.size() && IsDigit(text[j]))) {
          ok = false;
          break;
        }
        parts[count++] = value;
        if (count < 4) {
          if (j >= text.size() || text[j] != '.') {
            ok = false;
            break;
          }
          ++j;
        }
      }
      // A dot or digit after the fourth number means a longer sequence, such as a version with
      // five parts, which is copied unchanged.
      if (ok && count == 4 && !(j < text.size() && (text[j] == '.' || IsDigit(text[j])))) {
        std::uint32_t address = 0;
        for (int k = 0; k < 4; ++k) reinterpret_cast<std::uint8_t*>(&address)[k] = static_cast<std::uint8_t>(parts[k]);
        const std::uint32_t masked = Ipv4(address);
        const auto* m = reinterpret_cast<const std::uint8_t*>(&masked);
        out += std::to_string(m[0]) + "." + std::to_string(m[1]) + "." + std::to_string(m[2]) + "." + std::to_string(m[3]);
        i = j;
        continue;
      }
    }
    out += text[i++];
  }
  // An IPv6 text (it has "::" or several ':' between hex digits) keeps its shape.
  std::size_t colons = 0;
  for (const char c : out) colons += c == ':';
  if (colons >= 2 && out.find('.') == std::string::npos) {
    bool hex = true;
    for (const char c : out) hex = hex && (IsHexDigit(c) || c == ':' || c == '%');
    if (hex) {
      // The link-local and loopback prefixes stay, the interface part is masked.
      const std::size_t keep = out.rfind("::") != std::string::npos && out.size() > 4 ? out.find(':') + 1 : 0;
      return out.substr(0, keep) + Text(out.substr(keep), "ipv6");
    }
  }
  return out;
}

std::uint16_t Masker::Number16(std::uint16_t value, const char* kind) const {
  if (value == 0 || value == 0xFFFF) return value;
  const std::string bytes(reinterpret_cast<const char*>(&value), 2);
  const std::vector<std::uint8_t> stream = Stream(kind, bytes, 2);
  // The remainder is at most 0xFFFD, so adding 1 can never produce the two values that are passed
  // through above. The next step wraps from 0xFFFE to 1 for the same reason.
  auto masked = static_cast<std::uint16_t>(1 + (stream[0] | (stream[1] << 8)) % 0xFFFE);  // 1 .. 0xFFFE
  if (masked == value) masked = static_cast<std::uint16_t>(masked == 0xFFFE ? 1 : masked + 1);
  return masked;
}

std::string Masker::CaseFolded(const std::string& text, const char* kind) const {
  std::string upper = text;
  for (char& c : upper) {
    if (IsLower(c)) c = static_cast<char>(c - 'a' + 'A');
  }
  std::string masked = Text(upper, kind);
  for (std::size_t i = 0; i < masked.size(); ++i) {
    if (IsLower(text[i]) && IsUpper(masked[i])) masked[i] = static_cast<char>(masked[i] - 'A' + 'a');
  }
  return masked;
}

std::string Masker::HostName(const std::string& name) const {
  std::string out;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = name.find('.', start);
    const std::string part = name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    out += part.empty() ? part : CaseFolded(part, "hostname");
    if (dot == std::string::npos) break;
    out += '.';
    start = dot + 1;
  }
  return out;
}

std::string Masker::AdapterName(const std::string& name) const {
  // This GUID names the class of network adapters and not one adapter. It is the same on every
  // Windows machine, so it stays readable.
  static const char kNetworkClass[] = "4D36E972-E325-11CE-BFC1-08002BE10318";
  std::string out = name;
  std::size_t at = 0;
  while (at < out.size()) {
    // A candidate must begin where a run of hex digits begins, so the tail of a longer run is
    // never taken for a GUID or a MAC.
    if (!IsHexDigit(out[at]) || (at > 0 && IsHexDigit(out[at - 1]))) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < out.size() && IsHexDigit(out[end])) ++end;
    // A GUID: groups of 8, 4, 4, 4 and 12 hex digits joined by '-'.
    static const std::size_t kGroups[] = {8, 4, 4, 4, 12};
    std::size_t guidEnd = at;
    bool guid = true;
    for (std::size_t g = 0; g < 5 && guid; ++g) {
      std::size_t digits = 0;
      while (guidEnd < out.size() && IsHexDigit(out[guidEnd])) ++guidEnd, ++digits;
      // Each group must have its exact length, and all but the last must be followed by '-'. The
      // first mismatch ends the check, and the run at at may still be a bare MAC.
      guid = digits == kGroups[g] && (g == 4 || (guidEnd < out.size() && out[guidEnd] == '-'));
      if (guid && g < 4) ++guidEnd;
    }
    guid = guid && !(guidEnd < out.size() && IsHexDigit(out[guidEnd]));
    if (guid) {
      const std::string value = out.substr(at, guidEnd - at);
      bool networkClass = value.size() == sizeof kNetworkClass - 1;
      for (std::size_t i = 0; networkClass && i < value.size(); ++i) {
        const char c = IsLower(value[i]) ? static_cast<char>(value[i] - 'a' + 'A') : value[i];
        networkClass = c == kNetworkClass[i];
      }
      if (!networkClass) out.replace(at, value.size(), CaseFolded(value, "guid"));
      at = guidEnd;
      continue;
    }
    if (end - at == 12) {
      Bytes address;
      for (std::size_t i = 0; i < 6; ++i) address.push_back(static_cast<std::uint8_t>(HexValue(out[at + 2 * i]) * 16 + HexValue(out[at + 2 * i + 1])));
      const Bytes masked = Mac(address);
      for (std::size_t i = 0; i < 6; ++i) {
        const bool upper = IsUpper(out[at + 2 * i]) || IsUpper(out[at + 2 * i + 1]);
        char pair[3];
        std::snprintf(pair, sizeof pair, upper ? "%02X" : "%02x", masked[i]);
        out[at + 2 * i] = pair[0];
        out[at + 2 * i + 1] = pair[1];
      }
    }
    at = end;
  }
  return out;
}

std::string Masker::Area(const std::string& bytes, const char* kind) const {
  std::string masked = Text(bytes, kind);
  // Kind and input are the same as in the call to Text, so this is the same stream again, here
  // used for the bytes Text leaves alone.
  const std::vector<std::uint8_t> stream = Stream(kind, bytes, bytes.size());
  for (std::size_t i = 0; i < masked.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(bytes[i]);
    // Control bytes stay in 0x01 to 0x1F and high bytes in 0x7F to 0xFF, as the largest remainders
    // are 0x1E and 0x80. Zeros are never touched or created, so terminators and the layout of the
    // area stay in place.
    if (c >= 0x01 && c < 0x20) masked[i] = static_cast<char>(0x01 + stream[i] % 0x1F);
    if (c >= 0x7F) masked[i] = static_cast<char>(0x7F + stream[i] % 0x81);
  }
  return masked;
}

std::string Masker::Path(const std::string& path) const {
  std::string out;
  std::size_t start = 0;
  // With <= a path that ends in a separator gets one more round with an empty part, and an empty
  // path leaves through the break.
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("\\/", start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    const bool drive = part.size() == 2 && part[1] == ':';
    out += part.empty() || drive ? part : CaseFolded(part, "path");
    if (end == path.size()) break;
    out += path[end];
    start = end + 1;
  }
  return out;
}

std::uint32_t Masker::Number32(std::uint32_t value, const char* kind) const {
  if (value == 0) return value;
  const std::string bytes(reinterpret_cast<const char*>(&value), 4);
  const std::vector<std::uint8_t> stream = Stream(kind, bytes, 4);
  // The bytes are joined lowest first, and the top one is widened to unsigned before its shift. If
  // the result happens to equal the input, flipping the lowest bit makes it differ.
  std::uint32_t masked = stream[0] | (stream[1] << 8) | (stream[2] << 16) | (static_cast<std::uint32_t>(stream[3]) << 24);
  if (masked == value) masked ^= 1;
  return masked;
}

}  // namespace vornel::inspect
