// Which source gave each fact: the core's own notes, gathered from one recorded reading of
// every fact through the core linked into the program (as explain reads them).
#pragma once

#include <map>
#include <string>

namespace vornel::inspect {

struct FactSource {
  bool noted = false;     // the fact's reading went through at least one source
  bool answered = false;  // one of them answered
  std::string answeredBy; // the last source that answered, e.g. "WMI snapshot: disk serial"
};

// By fact key ("hddSerial", ...). Empty when the reading failed (an export missing).
std::map<std::string, FactSource> RecordFactSources();

}  // namespace vornel::inspect
