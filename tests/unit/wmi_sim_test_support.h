// Support for the WMI tests over the simulated machine: a machine installed for one test with
// its trace collected, the snapshot back at its library-load state before and after, and
// builders for the machine file's WMI answers.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "wmi/wmi_snapshot.h"

namespace vornel::wmi_test {

constexpr char kAdapterQuery[] = "select MACAddress,NetConnectionStatus,Name,PhysicalAdapter from win32_networkadapter";
constexpr char kBiosQuery[] = "select SerialNumber,ReleaseDate from win32_bios";
constexpr char kProcessorQuery[] = "select name,processorid from win32_processor";
constexpr char kSystemQuery[] = "select csname from win32_operatingsystem";
constexpr char kComputerQuery[] = "select manufacturer,model from win32_computersystem";
constexpr char kDiskQuery[] = "select SerialNumber,deviceid from win32_diskdrive";
inline std::string ConfigurationQuery(const std::string& literal) {
  return "select IPAddress from win32_networkadapterconfiguration where macaddress = '" + literal + "'";
}

// A JSON string literal of plain ASCII text (quotes and backslashes escaped).
inline std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}
inline std::string Text(const std::string& text) { return "{\"text\":" + Quoted(text) + "}"; }

// `"query": {"objects": [objects...]}` for one query text.
inline std::string Answer(const std::string& query, const std::vector<std::string>& objects) {
  std::string json = Quoted(query) + ":{\"objects\":[";
  for (std::size_t i = 0; i < objects.size(); ++i) json += (i ? "," : "") + objects[i];
  return json + "]}";
}

// A machine whose WMI connects and answers the given queries (comma-joined answers).
inline std::string WmiMachine(const std::vector<std::string>& answers, const std::string& wmiExtra = "",
                              const std::string& machineExtra = "") {
  std::string queries;
  for (std::size_t i = 0; i < answers.size(); ++i) queries += (i ? "," : "") + answers[i];
  return "{\"wmi\":{\"connect\":\"ok\"" + wmiExtra + ",\"queries\":{" + queries + "}}" + machineExtra + "}";
}

// A machine that answers every one of the seven queries with one plausible object.
inline std::vector<std::string> FullAnswers() {
  return {
      Answer(kAdapterQuery, {R"({"MACAddress":{"text":"00:1A:2B:3C:4D:5E"},"NetConnectionStatus":{"int":2},
                               "Name":{"text":"Example Gigabit Network Connection"},"PhysicalAdapter":{"bool":true}})"}),
      Answer(kBiosQuery, {R"({"SerialNumber":{"text":"BIOS-SN-1"},"ReleaseDate":{"text":"20190522000000.000000+000"}})"}),
      Answer(ConfigurationQuery("00:1A:2B:3C:4D:5E"),
             {R"({"IPAddress":{"list":["192.168.1.20","fe80::1"],"cimType":"0x2008"}})"}),
      Answer(kProcessorQuery, {R"({"name":{"text":"Example CPU 3.0GHz"},"processorid":{"text":"BFEBFBFF000906EA"}})"}),
      Answer(kSystemQuery, {R"({"csname":{"text":"WMI-HOST"}})"}),
      Answer(kComputerQuery, {R"({"manufacturer":{"text":"Example Inc."},"model":{"text":"Model 9"}})"}),
      Answer(kDiskQuery, {R"({"SerialNumber":{"text":"  WD-WCAV12345678"},"deviceid":{"text":"\\\\.\\PHYSICALDRIVE0"}})"}),
  };
}

// Installs a machine for one test and collects its trace.
class TracedMachine {
 public:
  explicit TracedMachine(const std::string& json) {
    WmiResetSnapshot();
    auto parsed = sim::ParseMachine(json);
    EXPECT_TRUE(parsed.machine.has_value()) << parsed.error << "\n" << json;
    if (!parsed.machine) return;
    sim::Install(std::move(*parsed.machine), [this](const std::string& line) {
      const std::lock_guard<std::mutex> lock(m_lock);
      m_lines.push_back(line);
    });
  }
  ~TracedMachine() {
    sim::InstallDefault();
    WmiResetSnapshot();
  }
  TracedMachine(const TracedMachine&) = delete;
  TracedMachine& operator=(const TracedMachine&) = delete;

  std::vector<std::string> Lines() {
    sim::FlushTrace();
    const std::lock_guard<std::mutex> lock(m_lock);
    return m_lines;
  }
  // Lines of one operation that also contain `part` (e.g. "\"hr\":0").
  int Count(const std::string& op, const std::string& part = "") {
    int count = 0;
    for (const std::string& line : Lines()) {
      if (line.find("\"op\":\"" + op + "\"") != std::string::npos && line.find(part) != std::string::npos) ++count;
    }
    return count;
  }
  // The query texts run, in order.
  std::vector<std::string> Queries() {
    std::vector<std::string> queries;
    for (const std::string& line : Lines()) {
      const std::string key = "\"query\":\"";
      const std::size_t at = line.find(key);
      if (line.find("\"op\":\"ExecQuery\"") == std::string::npos || at == std::string::npos) continue;
      std::string text;
      for (std::size_t i = at + key.size(); i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        text.push_back(line[i]);
      }
      queries.push_back(text);
    }
    return queries;
  }
  void Clear() {
    sim::FlushTrace();
    const std::lock_guard<std::mutex> lock(m_lock);
    m_lines.clear();
  }

 private:
  std::mutex m_lock;
  std::vector<std::string> m_lines;
};

}  // namespace vornel::wmi_test
