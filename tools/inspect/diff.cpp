// The comparison of two machines: each side read as facts (the library's answers) and, for a
// capture, as the sources behind them (one value a source, named as the library reads it);
// then every fact and every source that is not the same on both sides, as a line.
#include "inspect/diff.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "inspect/diff_json.h"
#include "inspect/diff_sources.h"
#include "inspect/json_report.h"

namespace vornel::inspect::diff {
namespace {

using Type = JsonValue::Type;

// The facts `vornel diff` compares, with the names it gives them. The GUID is new at every
// call and is never compared.
struct FactName {
  const char* key;
  const char* label;
};
// The order here is the order of the lines in the report. A key that is not listed is dropped when
// a side is read, so a new fact must be added here to be compared.
constexpr FactName kFactNames[] = {
    {"summary", "hardware summary"}, {"hddSerial", "disk serial"},     {"macList", "MAC list"},
    {"cpuSerial", "CPU serial"},     {"cpuBrand", "CPU brand"},         {"biosSerial", "BIOS serial"},
    {"biosDate", "BIOS date"},       {"computerName", "computer name"}, {"mac", "MAC"},
    {"localIp", "local IP"},         {"machineCode", "machine code"},   {"hardwareLengths", "hardware record lengths"},
    {"flags", "flag word"},
};

// Fields only a machine file has, and keys only `vornel --json` writes.
constexpr const char* kMachineFields[] = {"comment", "platform", "systemDirectory", "volumes", "processors", "cpuid",
                                          "cpuBrand", "registry", "wmi", "adaptersInfo", "adaptersAddresses", "tcp",
                                          "sockets", "devices", "physicalMemory", "plugin", "hostConfig",
                                          "libraryDirectory", "hostDirectory", "processId", "pageSize", "idePorts"};
// These keys are tested before the machine fields, so a key that both kinds of file can hold, such
// as "cpuBrand", must stay out of this list or a machine file would be read as answers.
constexpr const char* kAnswerKeys[] = {"jsonFormatVersion", "summary", "hddSerial", "macList", "cpuSerial", "biosSerial",
                                       "mac", "localIp", "machineCode", "hardwareLengths"};

struct Fact {
  std::string value;
  std::string source;  // empty when the side does not say
};

// The two flags tell what can be compared: sources need a capture on both sides, facts need them
// known on both. factsKnown can be true with an empty list.
struct Document {
  bool capture = false;
  bool factsKnown = false;
  std::vector<std::pair<std::string, Fact>> facts;
  std::vector<SourceValue> sources;
};

// Null for an unknown key, which the readers use as their filter.
const char* LabelOf(const std::string& key) {
  for (const FactName& name : kFactNames) {
    if (key == name.key) return name.label;
  }
  return nullptr;
}

// A value of `vornel --json` as text: a string as it stands, a list of numbers joined by ','.
std::optional<std::string> AnswerText(const JsonValue& value, bool bytes) {
  // Where the bytes were written as Latin-1 characters they are turned back into bytes, so both
  // sides compare in the same form.
  if (value.Is(Type::String)) return bytes ? Latin1Bytes(value.text) : value.text;
  if (value.Is(Type::Number)) return value.text;
  if (!value.Is(Type::Array)) return std::nullopt;
  std::string joined;
  for (const JsonValue& item : value.items) {
    // A single item that is not a number rejects the whole list, while an empty list gives an
    // empty text. The list [6,0,17] becomes "6,0,17".
    if (!item.Is(Type::Number)) return std::nullopt;
    joined += (joined.empty() ? "" : ",") + item.text;
  }
  return joined;
}

void ReadAnswers(const JsonValue& root, Document& doc) {
  doc.factsKnown = true;
  const JsonValue* version = root.Find("jsonFormatVersion");
  // Format 1 writes every byte outside printable ASCII as \u00XX; later formats write UTF-8.
  const bool bytes = version == nullptr || version->text == "1";
  const JsonValue* facts = root.Find("facts");
  // Two layouts are accepted: a "facts" object whose entries hold a value and its source, or the
  // values directly at the top level with no source. The first entry alone decides which one it
  // is.
  if (facts != nullptr && facts->Is(Type::Object) && !facts->members.empty() && facts->members[0].second.Is(Type::Object)) {
    for (const auto& [key, fact] : facts->members) {
      const JsonValue* value = fact.Find("value");
      const auto text = value ? AnswerText(*value, bytes) : std::nullopt;
      if (LabelOf(key) && text) doc.facts.push_back({key, Fact{*text, fact.StringOf("source")}});
    }
    return;
  }
  for (const auto& [key, value] : root.members) {
    const auto text = AnswerText(value, bytes);
    if (LabelOf(key) && text) doc.facts.push_back({key, Fact{*text, std::string()}});
  }
}

// A name counts as present whatever its value, null included. The count is passed because the
// array reaches this function as a bare pointer.
bool HasAny(const JsonValue& root, const char* const* names, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (root.Find(names[i]) != nullptr) return true;
  }
  return false;
}

// Tells the two kinds of input apart by their keys. On failure it returns nothing and leaves a
// message that begins with the side's name.
std::optional<Document> Read(const Side& side, std::string& error) {
  const auto root = ParseJson(side.text, error);
  if (!root) {
    error = side.name + ": not JSON: " + error;
    return std::nullopt;
  }
  if (!root->Is(Type::Object)) {
    error = side.name + ": not a machine file or the output of vornel --json (not a JSON object)";
    return std::nullopt;
  }
  Document doc;
  if (HasAny(*root, kAnswerKeys, sizeof kAnswerKeys / sizeof *kAnswerKeys)) {
    ReadAnswers(*root, doc);
    return doc;
  }
  if (!HasAny(*root, kMachineFields, sizeof kMachineFields / sizeof *kMachineFields)) {
    error = side.name + ": not a machine file or the output of vornel --json (none of their fields)";
    return std::nullopt;
  }
  doc.capture = true;
  doc.sources = MachineSources(*root);
  // Answers are optional in a machine file. Without them factsKnown stays false and only the
  // sources can be compared.
  if (const JsonValue* facts = root->Find("facts"); facts != nullptr && facts->Is(Type::Object)) {
    doc.factsKnown = true;
    for (const auto& [key, value] : facts->members) {
      if (LabelOf(key) && value.Is(Type::String)) doc.facts.push_back({key, Fact{Latin1Bytes(value.text), std::string()}});
    }
  }
  return doc;
}

std::string Shown(const std::string& text) { return Quoted(text); }

const Fact* FindFact(const Document& doc, const std::string& key) {
  for (const auto& [name, fact] : doc.facts) {
    if (name == key) return &fact;
  }
  return nullptr;
}

// At least one of the two facts must be given, and the key must come from kFactNames, since a null
// label cannot become a string.
void CompareFact(const std::string& key, const Fact* a, const Fact* b, std::vector<std::string>& lines) {
  const std::string label = LabelOf(key);
  if (a == nullptr || b == nullptr) {
    lines.push_back(label + ": only " + (a ? "before: " + Shown(a->value) : "after: " + Shown(b->value)));
    return;
  }
  if (a->value == b->value) return;
  const auto before = SummaryPieces(a->value), after = SummaryPieces(b->value);
  // A summary is reported piece by piece, so one changed part does not repeat the whole text.
  // Pieces are paired by position, so both sides must split into the same parts in the same order.
  // If either side does not split, the whole texts are shown.
  if (key == "summary" && !before.empty() && !after.empty()) {
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (before[i].second != after[i].second) {
        lines.push_back(label + ": " + before[i].first + " is now " + Shown(after[i].second) + "; was " + Shown(before[i].second));
      }
    }
    return;
  }
  std::string line = label + ": now " + Shown(b->value) + "; was " + Shown(a->value);
  // The sources are named only when both sides give one and they differ, which shows that the
  // value was read from another place.
  if (!a->source.empty() && !b->source.empty() && a->source != b->source) {
    line += " (from " + b->source + "; was from " + a->source + ")";
  }
  lines.push_back(line);
}

void CompareFacts(const Document& a, const Document& b, std::vector<std::string>& lines) {
  for (const FactName& name : kFactNames) {
    const Fact* before = FindFact(a, name.key);
    const Fact* after = FindFact(b, name.key);
    if (before != nullptr || after != nullptr) CompareFact(name.key, before, after, lines);
  }
}

// A source is identified by group and name together, so the same name in two groups is two
// sources.
const SourceValue* FindSource(const std::vector<SourceValue>& sources, const SourceValue& like) {
  for (const SourceValue& source : sources) {
    if (source.group == like.group && source.name == like.name) return &source;
  }
  return nullptr;
}

// The first pass follows the old side and finds what is gone or changed; the second finds what
// only the new side has. Lines therefore come in the old side's order, with the new sources last.
void CompareSources(const Document& a, const Document& b, std::vector<std::string>& lines) {
  for (const SourceValue& before : a.sources) {
    const SourceValue* after = FindSource(b.sources, before);
    if (after == nullptr) {
      lines.push_back(before.group + ": " + before.name + " is gone; was " + before.value);
    } else if (after->value != before.value) {
      lines.push_back(before.group + ": " + before.name + " is now " + after->value + "; was " + before.value);
    }
  }
  for (const SourceValue& after : b.sources) {
    if (FindSource(a.sources, after) == nullptr) lines.push_back(after.group + ": " + after.name + " is new: " + after.value);
  }
}

}  // namespace

// Reads both sides, decides what they have in common, compares that and writes the text. When it
// cannot compare, it returns early with readable not set and the reason in error.
DiffReport Compare(const Side& beforeSide, const Side& afterSide) {
  DiffReport report;
  const auto before = Read(beforeSide, report.error);
  // The second side is read only when the first was readable, so the message always concerns the
  // first side that failed.
  const auto after = before ? Read(afterSide, report.error) : std::nullopt;
  if (!before || !after) return report;
  const bool sources = before->capture && after->capture;
  const bool facts = before->factsKnown && after->factsKnown;
  if (!sources && !facts) {
    // Exactly one side lacks answers here. Output of vornel --json always has them, and two
    // machine files would have been compared by their sources, so this is one of each.
    const Side& without = before->factsKnown ? afterSide : beforeSide;
    report.error = without.name + ": a masked capture or a machine file written by hand holds no answers, so it compares only with another machine file";
    return report;
  }
  report.readable = true;
  std::vector<std::string> factLines, sourceLines;
  // The lines are collected before any text is written, because differ and the headings depend on
  // whether there are any.
  if (facts) CompareFacts(*before, *after, factLines);
  if (sources) CompareSources(*before, *after, sourceLines);
  report.differ = !factLines.empty() || !sourceLines.empty();
  if (!facts) report.text += "The facts are not compared: a masked capture or a machine file written by hand holds no answers.\n";
  if (!factLines.empty()) {
    report.text += "Facts that differ:\n";
    for (const std::string& line : factLines) report.text += "  " + line + "\n";
  }
  if (!sourceLines.empty()) {
    report.text += "Sources that changed:\n";
    for (const std::string& line : sourceLines) report.text += "  " + line + "\n";
  }
  if (!report.differ) {
    report.text += sources ? "The same: every fact and every source is the same.\n" : "The same: every fact is the same.\n";
  }
  return report;
}

}  // namespace vornel::inspect::diff
