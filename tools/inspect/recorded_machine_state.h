// What building a captured machine from a recording keeps as it goes: the machine so far and
// the handles the backend handed out, followed to what they stand for. One file of takers an
// area group files that group's events.
#pragma once

#include <any>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "inspect/captured_machine.h"
#include "platform/recording/recording.h"

namespace vornel::inspect {

using platform::recording::Event;

struct CaptureState {
  CapturedMachine m;
  std::map<std::uint64_t, std::string> keys;     // registry key -> path below HKEY_LOCAL_MACHINE
  std::map<std::uint64_t, std::string> devices;  // device handle -> device name
  std::set<std::uint64_t> companionModules, companionProcs;

  // WMI: enumerators of the queries, the objects they handed out, and the connection
  // attempt under way.
  struct ObjectRef {
    std::size_t query;
    std::size_t object;
  };
  std::map<std::uint64_t, std::size_t> enumerators;
  std::set<std::uint64_t> repeatedEnumerators;  // of a query asked again in a later load
  std::map<std::uint64_t, ObjectRef> objects;
  bool attemptOpen = false;
  std::string attemptStage;
  bool connected = false;
  std::uint32_t connectServerFailures = 0;

  // The adapter-table calls, judged once the adapter counts are known.
  struct AdapterCall {
    const Event* event;
    CapturedAdapterTable* table;
    std::uint32_t result;
  };
  std::vector<AdapterCall> adapterCalls;
};

bool SameName(const std::string& a, const std::string& b);
bool ContainsName(const std::string& text, const std::string& lowerPart);
// A signed result (HRESULT, NTSTATUS) filed as its unsigned spelling.
std::int32_t ResultOf(const Event& event, const char* field);

template <typename T>
const T* AnswerOf(const Event& event) {
  return std::any_cast<T>(&event.answer);
}

// Each files the events of its areas and says whether `event` was one of them.
bool TakeSystemEvent(const Event& event, CaptureState& state);    // kernel, processor, COM, libraries, resources
bool TakeRegistryEvent(const Event& event, CaptureState& state);
bool TakeWmiEvent(const Event& event, CaptureState& state);
bool TakeNetworkEvent(const Event& event, CaptureState& state);   // IP Helper, sockets
bool TakeDriveEvent(const Event& event, CaptureState& state);     // device I/O control, firmware access
// After the last event.
void FinishWmi(CaptureState& state);
void FinishNetwork(CaptureState& state);
void FinishVolumes(CaptureState& state);

}  // namespace vornel::inspect
