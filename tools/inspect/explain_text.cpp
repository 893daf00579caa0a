// The wording of explain: the calls it cites, named after the Windows calls they stand for,
// with their arguments and results, and the names of the control codes the drives are asked.
#include "inspect/explain_text.h"

#include <cstdio>

#include "text/ascii_text.h"


namespace vornel::inspect {
namespace {

using platform::recording::Event;
using platform::recording::Field;

// A text as a reader wants it: printable ASCII as it stands, other bytes as \xNN.
std::string Plain(const std::string& bytes) {
  std::string out = "\"";
  // The bytes are read as unsigned because a plain char above 0x7F may be negative, and %02X would
  // then print its sign-extended value: 0xE9 must come out as \xE9, not with FFFFFF before it. A
  // backslash counts as printable and stays single, so a device path keeps its usual look.
  for (const unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return out + "\"";
}

// Null for an unlisted code tells DescribeCall to print the bare number instead of a name with the
// number in brackets.
const char* ControlCodeName(std::int64_t code) {
  switch (code) {
    case 0x00074080: return "SMART_GET_VERSION";
    case 0x0007C088: return "SMART_RCV_DRIVE_DATA";
    case 0x0004D008: return "IOCTL_SCSI_MINIPORT";
    case 0x002D1400: return "IOCTL_STORAGE_QUERY_PROPERTY";
    default: return nullptr;
  }
}

std::string HexNumber(std::int64_t value) {
  char text[24];
  // Eight digits is a minimum width: 0x74080 becomes 0x00074080, while a longer value keeps its
  // digits. A negative number prints as its 64-bit pattern, and those sixteen digits with prefix
  // and terminator still fit the buffer.
  std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
  return text;
}

// Fields that carry bulk bytes or handles, which say nothing to a reader.
bool Shown(const Field& field) {
  // Names are matched exactly, whatever the call. A hidden handle can still be told by meaning:
  // DescribeCall looks up the "handle" of DeviceIoControl and the "key" of RegQueryValueExA in
  // CallNames.
  static const char* const kHidden[] = {"in", "data", "handle", "key", "module", "proc", "object", "enumerator",
                                        "services", "parent", "answer", "detail"};
  for (const char* hidden : kHidden) {
    if (field.name == hidden) return false;
  }
  return true;
}

// The class a WQL query reads ("select ... from win32_bios" -> "WIN32_BIOS").
std::string QueryClass(const std::string& query) {
  // Upper case finds the keyword in any spelling and makes the class agree with the keys in
  // kSnapshotValues.
  const std::string upper = UpperAscii(query);
  const std::size_t from = upper.find(" FROM ");
  if (from == std::string::npos) return std::string();
  const std::size_t start = from + 6;
  // In "SELECT * FROM WIN32_BIOS" the keyword is found at 8, so the class starts at 14. No space
  // follows it; find then gives npos, the count stays larger than what is left, and substr takes
  // the rest.
  return upper.substr(start, upper.find(' ', start) - start);
}

// The WMI value behind each snapshot source, as "CLASS.PROPERTY".
struct SnapshotValue {
  const char* source;
  const char* value;
};
// The values must stay in upper case, since Follow builds its keys that way and WmiDetailOf looks
// them up unchanged. A source missing from this table gets no detail.
constexpr SnapshotValue kSnapshotValues[] = {
    {"WMI snapshot: adapter MACs", "WIN32_NETWORKADAPTER.MACADDRESS"},
    {"WMI snapshot: disk serial", "WIN32_DISKDRIVE.SERIALNUMBER"},
    {"WMI snapshot: BIOS serial", "WIN32_BIOS.SERIALNUMBER"},
    {"WMI snapshot: BIOS release date", "WIN32_BIOS.RELEASEDATE"},
    {"WMI snapshot: IP address", "WIN32_NETWORKADAPTERCONFIGURATION.IPADDRESS"},
    {"WMI snapshot: processor name", "WIN32_PROCESSOR.NAME"},
    {"WMI snapshot: processor id", "WIN32_PROCESSOR.PROCESSORID"},
    {"WMI snapshot: computer name", "WIN32_OPERATINGSYSTEM.CSNAME"},
};

}  // namespace

// Events must arrive in recorded order: ExecQuery files the class under the enumerator, Next
// passes it on to the object it yields, and Get uses that object to key the detail. A handle
// number that is opened again takes its latest meaning, so a lookup answers for the events
// followed so far.
void CallNames::Follow(const Event& event) {
  if (event.op == "ExecQuery" && !event.failed) m_wmiClasses[event.NumberOf("object")] = QueryClass(event.TextOf("query"));
  if (event.op == "Next" && event.NumberOf("hr") == 0) {
    const auto found = m_wmiClasses.find(event.NumberOf("enumerator"));
    if (found != m_wmiClasses.end()) m_wmiClasses[event.NumberOf("object")] = found->second;
  }
  if (event.op == "Get" && !event.TextOf("detail").empty()) {
    const auto found = m_wmiClasses.find(event.NumberOf("object"));
    if (found != m_wmiClasses.end()) {
      // emplace keeps the first detail filed for a property, so later objects of the same class do
      // not replace it.
      m_wmiDetails.emplace(found->second + "." + UpperAscii(event.TextOf("property")), event.TextOf("detail"));
    }
  }
  if (event.op == "CreateFileA" && event.BoolOf("ok")) m_devices[event.NumberOf("handle")] = event.TextOf("name");
  if (event.op == "RegOpenKeyExA" && event.BoolOf("ok")) {
    const std::string parent = KeyOf(event.NumberOf("parent"));
    // Paths grow along the chain of opens: "Sub" opened under a key known as "Top" is filed as
    // "Top\Sub". Under a parent that was not followed, the path stands alone.
    m_keys[event.NumberOf("key")] = parent.empty() ? event.TextOf("path") : parent + "\\" + event.TextOf("path");
  }
}

std::string CallNames::DeviceOf(std::int64_t handle) const {
  const auto found = m_devices.find(handle);
  return found == m_devices.end() ? std::string() : found->second;
}

std::string CallNames::WmiDetailOf(const std::string& source) const {
  for (const SnapshotValue& value : kSnapshotValues) {
    if (source != value.source) continue;
    const auto found = m_wmiDetails.find(value.value);
    return found == m_wmiDetails.end() ? std::string() : found->second;
  }
  return std::string();
}

std::string CallNames::KeyOf(std::int64_t handle) const {
  const auto found = m_keys.find(handle);
  return found == m_keys.end() ? std::string() : found->second;
}

std::string DescribeCall(const Event& event, const CallNames& names) {
  std::string text = event.op;
  // This call returns before the field loop, so of its fields the text shows just the code and the
  // device, then the outcome.
  if (event.op == "DeviceIoControl") {
    const std::int64_t code = event.NumberOf("code");
    const char* name = ControlCodeName(code);
    text += " " + (name != nullptr ? std::string(name) + " (" + HexNumber(code) + ")" : HexNumber(code));
    const std::string device = names.DeviceOf(event.NumberOf("handle"));
    if (!device.empty()) text += " on " + Plain(device);
    return text + (event.failed ? " -> failed" : " -> succeeded");
  }
  // The key handle is hidden from the field loop, so its path is written here, ahead of the value
  // name.
  if (event.op == "RegQueryValueExA") {
    const std::string key = names.KeyOf(event.NumberOf("key"));
    if (!key.empty()) text += " " + Plain(key);
  }
  std::string result;
  for (const Field& field : event.fields) {
    if (!Shown(field) || field.name == "ok" || field.name == "code") continue;
    std::string value;
    if (field.kind == Field::Kind::Text) {
      // The cut is made before quoting, so it cannot split an \xNN escape. A text of 100 bytes
      // shows its first 80 and three dots inside the quotes.
      value = Plain(field.text.size() > 80 ? field.text.substr(0, 80) + "..." : field.text);
    } else if (field.kind == Field::Kind::Bool) {
      value = field.truth ? "true" : "false";
    } else {
      value = field.hex ? HexNumber(field.number) : std::to_string(field.number);
    }
    const bool isResult = field.name == "hr" || field.name == "status" || field.name == "result";
    // The object of the call reads without its label.
    const bool bare = field.kind == Field::Kind::Text &&
                      (field.name == "name" || field.name == "path" || field.name == "root" || field.name == "query" ||
                       field.name == "namespace" || field.name == "value");
    if (bare) {
      text += " " + value;
    } else if (isResult) {
      // Results are gathered apart so that they end the sentence wherever they stand among the
      // fields.
      result += (result.empty() ? "" : ", ") + field.name + " " + value;
    } else {
      text += " " + field.name + " " + value;
    }
  }
  // With hr 0 the ending is "-> hr 0" or, for a hex field, "-> hr 0x00000000"; a failed call puts
  // the same text in brackets after "failed". Without a result field the outcome is given in
  // words.
  if (event.failed) return text + " -> failed" + (result.empty() ? "" : " (" + result + ")");
  return text + (result.empty() ? " -> succeeded" : " -> " + result);
}

// A group in which the WMI snapshot loaded: the connection failure that stopped the load, or
// the queries that failed on the way.
std::string WhyLoadGaveNothing(const std::vector<const Event*>& group, const CallNames& names) {
  std::string failures;
  for (const Event* event : group) {
    if (!event->failed) continue;
    if (event->op == "CoCreateInstance" || event->op == "ConnectServer" || event->op == "CoSetProxyBlanket") {
      // A connection failure is the whole answer, so failures gathered before it are dropped.
      return DescribeCall(*event, names);
    }
    if (event->op == "ExecQuery" || event->op == "Next" || event->op == "Get") {
      failures += (failures.empty() ? "" : "; ") + DescribeCall(*event, names);
    }
  }
  return "the WMI snapshot loaded here holds no value for it" + (failures.empty() ? "" : " (" + failures + ")");
}

// The backend's own words first, then the Windows-shaped text on a line of its own.
std::string WithDetail(const std::string& detail, const std::string& windowsText) {
  return detail.empty() ? windowsText : detail + "\n     " + windowsText;
}

std::string WhyNoAnswer(const std::string& source, const std::vector<const Event*>& group, const CallNames& names) {
  const std::string wmiDetail = names.WmiDetailOf(source);
  for (const Event* event : group) {
    // A query in the group means the snapshot was loaded during this source's turn. This test
    // comes before the search for the last failure, so that the failed queries are listed
    // together.
    if (event->op == "ExecQuery") return WithDetail(wmiDetail, WhyLoadGaveNothing(group, names));
  }
  // The last failure is the one the source gave up on; earlier ones it went past.
  for (auto event = group.rbegin(); event != group.rend(); ++event) {
    if ((*event)->failed) return WithDetail((*event)->TextOf("detail"), DescribeCall(**event, names));
  }
  if (group.empty()) {
    // An empty group has two readings: a snapshot source relied on an earlier load, while another
    // source worked from values handed to it.
    return source.rfind("WMI snapshot", 0) == 0
               ? WithDetail(wmiDetail, "the WMI snapshot loaded earlier holds no value for it")
               : "no platform call of its own: what it was given holds no value";
  }
  // No call failed if this point is reached. A lone registry query is cited as it stands, because
  // its own text already shows what came back.
  if (group.size() == 1 && group.front()->op == "RegQueryValueExA") return DescribeCall(*group.front(), names);
  return "every call succeeded but gave no usable value (last: " + DescribeCall(*group.back(), names) + ")";
}

std::string AnswerNote(const std::string& source, const std::vector<const Event*>& group, const CallNames& names) {
  std::string note = names.WmiDetailOf(source);
  for (const Event* event : group) {
    // The snapshot's detail takes precedence; otherwise the first non-empty detail of a successful
    // call is used, and later ones are ignored.
    if (note.empty() && !event->failed) note = event->TextOf("detail");
  }
  return note.empty() ? std::string() : ": " + note;
}

std::string QuoteAnswer(const std::string& bytes) { return Plain(bytes); }

}  // namespace vornel::inspect
