// The simulated machine's own interface, for the vornel-sim runner and for tests: read a
// machine file, install a machine (with an optional trace of every platform operation), and
// look at what the library left open. Until something is installed, the backend answers as
// the default machine of the machine-file format (docs/simulated-machine.md).
#pragma once

#include <cstdint>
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

// Hands the lines a fold of repeated port accesses holds back to the sink; no later line
// folds with the ones before.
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

// The whole run's balance, as `vornel-sim --balance` prints it: for each kind, what was
// acquired and not released, less the releases of nothing held (so an extra release shows as
// well as a leak). All zero when the library gave back exactly what it took.
struct Balance {
  int handles = 0;      // device handles (CreateFileA / CloseHandle)
  int keys = 0;         // registry keys
  int libraries = 0;    // LoadLibraryA / FreeLibrary
  int com = 0;          // COM apartment entries / CoUninitialize
  int objects = 0;      // COM objects referenced / Release
  int sockets = 0;      // WSAStartup / WSACleanup
  int sections = 0;     // physical-memory sections
  int views = 0;        // mapped views
  int descriptors = 0;  // descriptor-table entries written and not zeroed again
  bool Zero() const {
    return handles == 0 && keys == 0 && libraries == 0 && com == 0 && objects == 0 && sockets == 0 &&
           sections == 0 && views == 0 && descriptors == 0;
  }
};
Balance CountBalance();

// Fault injection: the `operation`-th platform operation (counting from 1, in
// trace order since Install, releases included) fails as that operation fails when Windows
// refuses it. Install clears it; 0 chooses none.
void FailOperation(std::uint64_t operation);

// Installs a machine for one scope and the default machine again when it ends.
class ScopedMachine {
 public:
  explicit ScopedMachine(Machine machine, TraceSink sink = nullptr) { Install(std::move(machine), std::move(sink)); }
  ~ScopedMachine() { InstallDefault(); }
  ScopedMachine(const ScopedMachine&) = delete;
  ScopedMachine& operator=(const ScopedMachine&) = delete;
};

}  // namespace vornel::sim
