// How explain words the platform calls it cites.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/recording/recording.h"

namespace vornel::inspect {

// Follows the handles of a recording to what they stand for: devices, keys, modules, and the
// WMI objects of each query with what the backend said about their values.
class CallNames {
 public:
  void Follow(const platform::recording::Event& event);
  std::string DeviceOf(std::int64_t handle) const;
  std::string KeyOf(std::int64_t handle) const;
  // What the backend said about the value behind a WMI snapshot source ("WMI snapshot: BIOS
  // serial") when the snapshot loaded; empty when nothing.
  std::string WmiDetailOf(const std::string& source) const;

 private:
  std::map<std::int64_t, std::string> m_devices, m_keys;
  std::map<std::int64_t, std::string> m_wmiClasses;  // enumerator or object -> class, "win32_bios"
  std::map<std::string, std::string> m_wmiDetails;   // "win32_bios.serialnumber" -> detail
};

// One call with its arguments and result, e.g.
// CreateFileA "\\.\PhysicalDrive0" access 0xC0000000 share 3 -> failed
std::string DescribeCall(const platform::recording::Event& event, const CallNames& names);
// Why the source named `source`, whose calls are `group`, gave no answer. Where the backend
// said why in its own words (a Linux path and errno), that comes first and the Windows-shaped
// call on the next line.
std::string WhyNoAnswer(const std::string& source, const std::vector<const platform::recording::Event*>& group,
                        const CallNames& names);
// What the backend said about where an answer came from (": taken from the firmware facts
// file"), or nothing.
std::string AnswerNote(const std::string& source, const std::vector<const platform::recording::Event*>& group,
                       const CallNames& names);
// An answer as a quoted text.
std::string QuoteAnswer(const std::string& bytes);

}  // namespace vornel::inspect
