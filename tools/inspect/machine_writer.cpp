// The machine-file writer: each captured field in the form the machine-file reader takes, so
// vornel-sim gives the library the answers it was given here.
#include "inspect/machine_writer.h"

#include <cstdio>

#include "inspect/json_text.h"
#include "inspect/machine_sections.h"

namespace vornel::inspect {

using namespace json_text;

// Builds the whole machine file as one JSON object and supplies the quoting and hex helpers that
// the other writer pieces use too. WriteMachineFile goes through the capture in a fixed order and
// adds a key only when there is something to tell. For many fields a missing key means the
// question was not asked, and null means it was asked without an answer. Larger parts come from
// the sections functions as finished JSON and are inserted unchanged.
std::string Quote(const std::string& bytes) {
  std::string out = "\"";
  for (const unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    }
  }
  return out + "\"";
}

std::string Hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

std::string LowerHex(const Bytes& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const auto b : bytes) {
    // The high half goes first, so 0x4F becomes 4f, and a leading zero is kept.
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

std::string WriteMachineFile(const CapturedMachine& m, const std::string& comment,
                             const std::vector<std::pair<std::string, std::string>>& facts) {
  Object root;
  root.Add("comment", Quote(comment));
  if (!facts.empty()) {
    Object answers;
    for (const auto& [key, value] : facts) answers.Add(key, Quote(value));
    root.Add("facts", answers.Close("    "));
  }
  if (m.platform.asked) root.Add("platform", m.platform.value ? Number(*m.platform.value) : "null");
  if (m.systemDirectory.asked) root.Add("systemDirectory", Nullable(m.systemDirectory.value));
  // A listing that found no drives still writes an empty array, and volumes seen without any
  // listing are written too.
  if (m.drivesListed || !m.volumes.empty()) root.Add("volumes", sections::Volumes(m));
  if (m.computerName.asked) root.Add("computerName", Nullable(m.computerName.value));
  if (m.processors) root.Add("processors", Number(*m.processors));
  if (m.nativeSystemInfo) root.Add("nativeSystemInfo", Bool(*m.nativeSystemInfo));
  // Only a power of two is written: 4096 & 4095 is 0, but 6144 & 6143 is 4096. Zero needs its own
  // test because it would pass the bit test.
  if (m.pageSize && *m.pageSize != 0 && (*m.pageSize & (*m.pageSize - 1)) == 0) root.Add("pageSize", Number(*m.pageSize));
  if (m.processId) root.Add("processId", Number(*m.processId));
  // The capture gives only the fact that lead bytes were seen. The page number is a fixed choice
  // and not a captured value.
  if (m.leadBytesSeen) root.Add("codePage", "936");
  if (!m.cpuid.empty()) {
    Object leaves;
    for (const auto& [leaf, regs] : m.cpuid) {
      leaves.Add(Hex32(leaf), Array({HexString(regs[0]), HexString(regs[1]), HexString(regs[2]), HexString(regs[3])}));
    }
    root.Add("cpuid", leaves.Close("    "));
  }
  // A failure and earlier successful values can both be present, so neither excludes the other.
  if (!m.guids.empty() || m.guidFails) {
    Object guid;
    if (m.guidFails) guid.Add("fails", Result(*m.guidFails));
    std::vector<std::string> values;
    for (const auto& g : m.guids) values.push_back(Quote(GuidText(g)));
    if (!values.empty()) guid.Add("values", Array(values));
    root.Add("guid", guid.Close());
  }
  if (m.apartment) root.Add("com", Object().Add("apartment", Quote(*m.apartment)).Close());
  if (!m.registry.empty()) root.Add("registry", sections::Registry(m));
  if (m.wmi.asked) root.Add("wmi", sections::Wmi(m.wmi));
  if (m.adaptersInfo.asked) root.Add("adaptersInfo", sections::AdaptersInfo(m.adaptersInfo));
  // Known availability is enough to write the section, even when the table was never asked for.
  // Its adapter list is then whatever the table holds, possibly empty.
  if (m.adaptersAddresses.asked || m.adaptersAddressesAvailable) {
    root.Add("adaptersAddresses", sections::AdaptersAddresses(m.adaptersAddresses, m.adaptersAddressesAvailable));
  }
  if (m.tcpAsked || m.extendedTcpAvailable) {
    Object tcp;
    if (m.extendedTcpAvailable) tcp.Add("extendedAvailable", Bool(*m.extendedTcpAvailable));
    // The two row lists are separate answers, and only the owner rows carry process ids.
    if (m.ownerRows) tcp.Add("ownerRows", sections::TcpRows(*m.ownerRows, true));
    if (m.tcpRows) tcp.Add("rows", sections::TcpRows(*m.tcpRows, false));
    root.Add("tcp", tcp.Close());
  }
  if (m.socketsAsked) {
    Object sockets;
    if (m.socketStartup) sockets.Add("startup", Bool(*m.socketStartup));
    if (m.hostname.asked) sockets.Add("hostname", Nullable(m.hostname.value));
    if (m.hostAddresses.asked) {
      // No key means the addresses were not asked for, null that the lookup gave no answer, and an
      // empty array that it gave an empty list.
      if (!m.hostAddresses.value) {
        sockets.Add("addresses", "null");
      } else {
        std::vector<std::string> addresses;
        for (const auto a : *m.hostAddresses.value) addresses.push_back(Quote(Dotted(a)));
        sockets.Add("addresses", Array(addresses));
      }
    }
    root.Add("sockets", sockets.Close());
  }
  // The section is built before the test because m.devices can hold entries that Devices leaves
  // out. Testing the list itself for emptiness would not be enough.
  const std::string devices = sections::Devices(m);
  if (devices != "{}") root.Add("devices", devices);
  if (m.physicalMemoryAsked) root.Add("physicalMemory", sections::PhysicalMemory(m));
  if (m.pluginLooked) {
    Object plugin;
    plugin.Add("present", Bool(m.pluginPresent));
    // An absent plugin gets only "present": false, since the other fields describe one that was
    // found.
    if (m.pluginPresent) {
      plugin.Add("entry", Bool(m.pluginEntry));
      if (m.pluginAnswer) plugin.Add("answer", Quote(*m.pluginAnswer));
      // The directory is written only when the plugin lay in the host directory and that directory
      // is known.
      if (m.pluginInHostDirectory && m.hostDirectory.value) {
        plugin.Add("directory", Quote(WindowsDirectory(*m.hostDirectory.value)));
      }
    }
    root.Add("plugin", plugin.Close());
  }
  if (m.hostConfig.asked) {
    // The contents go out as hex, so line ends and non-text bytes come back unchanged.
    root.Add("hostConfig", m.hostConfig.value ? Object().Add("hex", Quote(LowerHex(*m.hostConfig.value))).Close() : "null");
  }
  if (m.libraryDirectory.asked) {
    root.Add("libraryDirectory", m.libraryDirectory.value ? Quote(WindowsDirectory(*m.libraryDirectory.value)) : "null");
  }
  if (m.hostDirectory.asked) {
    root.Add("hostDirectory", m.hostDirectory.value ? Quote(WindowsDirectory(*m.hostDirectory.value)) : "null");
  }
  // With two spaces here the final brace lands in column 0. The nested blocks closed with four
  // spaces line up under their keys.
  return root.Close("  ") + "\n";
}

}  // namespace vornel::inspect
