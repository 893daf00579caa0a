// Writing the facts as JSON in either format.
#include "inspect/json_report.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace vornel::inspect {
namespace {

constexpr char kPlaceholder[] = "LimitsOfAuthority";

void AppendEscaped(std::string& out, unsigned char c) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
  out += escaped;
}

// The length of the well-formed UTF-8 sequence of two to four bytes at `at`, or 0 (RFC 3629:
// no overlong forms, no surrogates, nothing above U+10FFFF).
std::size_t Utf8SequenceAt(const std::string& bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  // 0xC0 and 0xC1 are left out because they could begin nothing but overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // After 0xE0 a second byte below 0xA0 would be overlong, and after 0xED one above 0x9F would
    // encode a surrogate. The 0xF0 and 0xF4 limits below do the same for overlong forms and for
    // the upper end of Unicode.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // A continuation byte without a lead, or a byte above 0xF4, cannot start a sequence.
    return 0;
  }
  // This check must precede the reads below: a sequence cut off at the end of the text would be
  // read past its last byte.
  if (at + length > bytes.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

std::string Quoted(const std::string& bytes, int format) {
  return format == 1 ? JsonLatin1String(bytes) : JsonUtf8String(bytes);
}

// What a fact shows: the machine code in hexadecimal, the others as they came.
std::string Shown(const FactReading& fact) { return fact.hex ? HexText(fact.value) : fact.value; }

std::string LengthsArray(const std::string& value) {
  long long lengths[3];
  // An unreadable record becomes a JSON null, so the output remains valid JSON.
  if (!ParseHardwareLengths(value, lengths)) return "null";
  return "[" + std::to_string(lengths[0]) + "," + std::to_string(lengths[1]) + "," + std::to_string(lengths[2]) + "]";
}

bool IsLengths(const FactReading& fact) { return std::strcmp(fact.key, "hardwareLengths") == 0; }

std::string FlatValue(const FactReading& fact, int format) {
  // Format 1 keeps the lengths as the quoted text "149,10,17"; other formats write the array
  // [149,10,17].
  if (format != 1 && IsLengths(fact)) return LengthsArray(fact.value);
  return Quoted(Shown(fact), format);
}

// The ranking serves the joined record, where the worst status wins. A status not named here ranks
// with "ok".
int Severity(const char* status) {
  return std::strcmp(status, "placeholder") == 0 ? 2 : std::strcmp(status, "fallback") == 0 ? 1 : 0;
}

}  // namespace

std::string JsonLatin1String(const std::string& bytes) {
  std::string out = "\"";
  for (const unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      AppendEscaped(out, c);
    }
  }
  return out + "\"";
}

std::string JsonUtf8String(const std::string& bytes) {
  std::string out = "\"";
  // The step depends on what is found: a well-formed sequence advances by its whole length,
  // everything else by one byte.
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
      ++i;
    } else if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
      ++i;
    } else if (const std::size_t length = c >= 0x80 ? Utf8SequenceAt(bytes, i) : 0; length != 0) {
      out.append(bytes, i, length);
      i += length;
    } else {
      AppendEscaped(out, c);
      ++i;
    }
  }
  return out + "\"";
}

std::vector<std::pair<std::string, std::string>> SummaryPieces(const std::string& summary) {
  // The labels are looked for in their order, each after the one before, so a comma inside a
  // piece (PI always has two) does not split it.
  static const char* const kLabels[] = {"BIOS", "HDD", "MAC", "PI", "VOL", "VOLNAME"};
  std::vector<std::pair<std::string, std::string>> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    // The colon is part of the label, so ",VOL:" does not match at ",VOLNAME:". The leading comma,
    // absent for the first label alone, is consumed with the label and stays out of the piece
    // before it.
    const std::string label = std::string(i == 0 ? "" : ",") + kLabels[i] + ":";
    const std::size_t at = summary.find(label, start);
    // The summary must begin with "BIOS:" and hold the labels in order. If one is missing, no
    // pieces are returned at all, rather than a part of them.
    if (at == std::string::npos || (i == 0 && at != 0)) return {};
    // A piece ends where the next label is found, so its text is filled in one round late. In
    // "PI:1,2,3,VOL:D" the commas after 1 and 2 start no label, and PI gets "1,2,3".
    if (i > 0) pieces.back().second = summary.substr(start, at - start);
    pieces.emplace_back(kLabels[i], std::string());
    start = at + label.size();
  }
  pieces.back().second = summary.substr(start);
  return pieces;
}

const char* FactStatus(const FactReading& fact, const FactSource* source) {
  // The summary is judged by its pieces, and its sources are not consulted. One that cannot be
  // split has no pieces to test and counts as "ok".
  if (std::strcmp(fact.key, "summary") == 0) {
    for (const auto& piece : SummaryPieces(fact.value)) {
      if (piece.second == kPlaceholder) return "placeholder";
    }
    return "ok";
  }
  // The value is tested before the sources, so a placeholder is reported as such even when a
  // source answered.
  if (fact.value == kPlaceholder) return "placeholder";
  // Fallback means that sources were tried and none answered. Without notes there is nothing to
  // conclude, and the status stays "ok".
  if (source != nullptr && source->noted && !source->answered) return "fallback";
  return "ok";
}

std::string FactsJson(const std::vector<FactReading>& facts, const std::map<std::string, FactSource>& sources,
                      int format) {
  std::string out = "{";
  // Output without a version member is format 1; that format also leaves out the "facts" object
  // below.
  if (format != 1) out += "\"jsonFormatVersion\":" + std::to_string(format) + ",";
  for (std::size_t i = 0; i < facts.size(); ++i) {
    const FactReading& fact = facts[i];
    out += (i ? "," : "") + Quoted(fact.key, format) + ":" + FlatValue(fact, format);
    const auto pieces = std::strcmp(fact.key, "summary") == 0 ? SummaryPieces(fact.value)
                                                               : std::vector<std::pair<std::string, std::string>>();
    // A summary that could not be split still appears as its full text, without a "Pieces" object.
    if (pieces.empty()) continue;
    out += "," + Quoted(std::string(fact.key) + "Pieces", format) + ":{";
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      out += (p ? "," : "") + Quoted(pieces[p].first, format) + ":" + Quoted(pieces[p].second, format);
    }
    out += "}";
  }
  if (format != 1) {
    // The record joins the summary, the disk serial and the MAC list: its status is the worst
    // of theirs, and it has no one source.
    std::map<std::string, const char*> statuses;
    // The statuses are worked out in a pass of their own, because the record's status must be
    // known whatever the order of the facts.
    for (const FactReading& fact : facts) {
      const auto found = sources.find(fact.key);
      statuses[fact.key] = FactStatus(fact, found == sources.end() ? nullptr : &found->second);
    }
    const char* record = "ok";
    for (const char* part : {"summary", "hddSerial", "macList"}) {
      const auto found = statuses.find(part);
      // With "ok", "fallback" and "placeholder" for the three parts, the record ends as
      // "placeholder". A part absent from the facts is passed over.
      if (found != statuses.end() && Severity(found->second) > Severity(record)) record = found->second;
    }
    out += ",\"facts\":{";
    for (std::size_t i = 0; i < facts.size(); ++i) {
      const FactReading& fact = facts[i];
      const auto found = sources.find(fact.key);
      const bool composite = std::strcmp(fact.key, "summary") == 0 || IsLengths(fact);
      // The source is null for a joined fact, for one without notes and for one that no source
      // answered.
      const std::string source = !composite && found != sources.end() && found->second.answered
                                     ? Quoted(found->second.answeredBy, format)
                                     : "null";
      out += (i ? "," : "") + Quoted(fact.key, format) + ":{\"value\":" + FlatValue(fact, format) +
             ",\"source\":" + source + ",\"status\":\"" + (IsLengths(fact) ? record : statuses[fact.key]) + "\"}";
    }
    out += "}";
  }
  return out + "}\n";
}

std::string MacListJson(std::uint32_t flags, const std::string& list, int format) {
  // Format 1 gives the flags as hexadecimal text and other formats as a decimal number: 16 is
  // "0x10" in the first and 16 in the rest. The list is escaped as Latin-1 or UTF-8 to match.
  if (format == 1) {
    char word[16];
    std::snprintf(word, sizeof word, "0x%X", static_cast<unsigned>(flags));
    return "{\"flags\":" + JsonLatin1String(word) + ",\"macList\":" + JsonLatin1String(list) + "}\n";
  }
  return "{\"jsonFormatVersion\":" + std::to_string(format) + ",\"flags\":" + std::to_string(flags) +
         ",\"macList\":" + JsonUtf8String(list) + "}\n";
}

}  // namespace vornel::inspect
