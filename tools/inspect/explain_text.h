// How explain words the platform calls it cites.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/recording/recording.h"

namespace vornel::inspect {

// Follows the handles of a recording to what they stand for: devices, keys, modules.
class CallNames {
 public:
  void Follow(const platform::recording::Event& event);
  std::string DeviceOf(std::int64_t handle) const;
  std::string KeyOf(std::int64_t handle) const;

 private:
  std::map<std::int64_t, std::string> m_devices, m_keys;
};

// One call with its arguments and result, e.g.
// CreateFileA "\\.\PhysicalDrive0" access 0xC0000000 share 3 -> failed
std::string DescribeCall(const platform::recording::Event& event, const CallNames& names);
// Why the source named `source`, whose calls are `group`, gave no answer.
std::string WhyNoAnswer(const std::string& source, const std::vector<const platform::recording::Event*>& group,
                        const CallNames& names);
// An answer as a quoted text.
std::string QuoteAnswer(const std::string& bytes);

}  // namespace vornel::inspect
