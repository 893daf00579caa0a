// From the recorded operations to a captured machine: every answer the library was given,
// filed under the machine-file field that gives the same answer back.
#include "inspect/recorded_machine_builder.h"

#include "inspect/recorded_machine_state.h"

namespace vornel::inspect {
namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool ContainsName(const std::string& text, const std::string& lowerPart) {
  std::string lower;
  for (const char c : text) lower += LowerAscii(c);
  return lower.find(lowerPart) != std::string::npos;
}

std::int32_t ResultOf(const Event& event, const char* field) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(event.NumberOf(field)));
}

CapturedMachine BuildCapturedMachine(const std::vector<Event>& events) {
  CaptureState state;
  for (const Event& event : events) {
    TakeSystemEvent(event, state) || TakeRegistryEvent(event, state) || TakeWmiEvent(event, state) ||
        TakeNetworkEvent(event, state) || TakeDriveEvent(event, state);
  }
  FinishWmi(state);
  FinishNetwork(state);
  FinishVolumes(state);
  return std::move(state.m);
}

}  // namespace vornel::inspect
