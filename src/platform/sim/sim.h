// The simulated machine's own interface, for the vornel-sim runner and for tests: read a
// machine file, install a machine (with an optional trace of every platform operation), and
// look at what the library left open. Until something is installed, the backend answers as
// the default machine of the machine-file format (docs/simulated-machine.md).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/sim/machine.h"

namespace vornel::sim {

struct MachineResult {
  std::optional<Machine> machine;
  std::string error;  // names the field, e.g. "volumes[0].serial: expected a number or 0x hex string"
};

// Reads a machine file's text; every field is checked.
MachineResult ParseMachine(const std::string& text);
// Reads the file at `path`; the error then starts with the path.
MachineResult LoadMachineFile(const std::string& path);

// Receives one JSON line (without a line end) per platform operation, as it returns. It is
// called while the simulated machine is locked: it must not call into the machine itself.
using TraceSink = std::function<void(const std::string& line)>;

// Replaces the simulated machine and forgets every handle, COM state and counter of the one
// before. Safe to call while no platform operation runs.
void Install(Machine machine, TraceSink sink = nullptr);
// The default machine, untraced.
void InstallDefault();

// Hands a held-back line (consecutive identical PortIn lines are collapsed) to the sink.
void FlushTrace();

// What the library has acquired and not given back, counted since the last Install.
struct OpenResources {
  int registryKeys = 0;
  int devices = 0;
  int libraries = 0;     // LoadLibraryA without FreeLibrary
  int wmiInterfaces = 0; // locators, services, enumerators and objects not released
  int sections = 0;
  int comEntries = 0;    // successful CoInitialize/CoInitializeEx not yet balanced
  int comUnbalanced = 0; // CoUninitialize calls without a matching entry
  int socketStartups = 0;  // WSAStartup without WSACleanup
  int mappedViews = 0;     // physical-memory views not unmapped
  int descriptors = 0;     // descriptor-table entries written and not zeroed again
};
OpenResources CountOpenResources();

// Installs a machine for one scope and the default machine again when it ends.
class ScopedMachine {
 public:
  explicit ScopedMachine(Machine machine, TraceSink sink = nullptr) { Install(std::move(machine), std::move(sink)); }
  ~ScopedMachine() { InstallDefault(); }
  ScopedMachine(const ScopedMachine&) = delete;
  ScopedMachine& operator=(const ScopedMachine&) = delete;
};

}  // namespace vornel::sim
