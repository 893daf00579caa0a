// The running state of the simulated machine: the installed model, the handles the library
// holds, per-thread COM state, the fault chosen for this run, the ledger of what the library
// holds, and the trace. One mutex guards all of it; every platform operation holds it from
// its start until its trace line is written.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "platform/sim/machine.h"
#include "platform/sim/sim.h"
#include "platform/sim/trace.h"
#include "platform/types.h"

namespace vornel::sim::detail {

enum class HandleKind { RegistryKey, Device, Module, Proc, Locator, Services, Enumerator, WmiObject, Section };

struct HandleEntry {
  HandleKind kind = HandleKind::RegistryKey;
  std::string name;    // registry: the full path ("" for HKEY_LOCAL_MACHINE); device, module, proc: the name
  std::string module;  // proc: the module's name
  const DeviceModel* device = nullptr;
  const WmiQueryModel* query = nullptr;  // enumerator
  std::size_t nextCall = 0;              // enumerator: Next calls so far
  std::size_t nextObject = 0;            // enumerator: objects handed out so far
  const WmiObjectModel* object = nullptr;
};

enum class ComModel { None, Sta, Mta };

struct ThreadState {
  ComModel model = ComModel::None;
  int hostCount = 0;     // entries the host made before the library ran
  int libraryCount = 0;  // entries made through this backend, not yet left
  bool adaptersInfoAfterOverflow = false;
  bool adaptersAddressesAfterOverflow = false;
};

struct IdeState {
  bool slaveSelected = false;
  bool commandActive = false;
  bool commandFailed = false;
  std::size_t wordIndex = 0;
};

// What the library can acquire and must give back; one count each in the ledger.
enum class Held { Device, Key, Library, Com, Object, Socket, Section, View, Descriptor, Count };

// The counts of the ledger: acquired and not yet released, and releases of nothing held.
struct Ledger {
  std::array<int, static_cast<std::size_t>(Held::Count)> held{};
  std::array<int, static_cast<std::size_t>(Held::Count)> unbalanced{};
};

class State {
 public:
  std::mutex mutex;
  Machine machine;

  // Registry keys present, by upper-cased full path, with their values; intermediate keys too.
  std::map<std::string, const RegistryKeyModel*> registryKeys;

  std::map<platform::Handle, HandleEntry> handles;
  platform::Handle nextHandle = 0x100;
  std::map<std::thread::id, ThreadState> threads;

  std::size_t guidsHandedOut = 0;
  std::mt19937_64 random{std::random_device{}()};
  bool securitySet = false;
  std::uint32_t locatorsCreated = 0;
  int socketStartups = 0;
  std::map<std::string, platform::Handle> modules;  // canonical module name -> its handle
  std::map<std::pair<platform::Handle, std::string>, platform::Handle> procs;
  std::map<platform::Handle, int> loadCounts;  // LoadLibraryA not yet matched by FreeLibrary
  IdeState ide;
  struct MappedView {
    std::uint64_t base;    // where the view lies in the simulated process
    std::uint64_t offset;  // the physical offset it shows
    std::uint32_t size;
  };
  std::vector<MappedView> views;  // mapped physical-memory views
  std::uint64_t nextViewBase = kFirstViewBase;
  static constexpr std::uint64_t kFirstViewBase = 0x00A00000;
  std::map<std::pair<int, std::uint16_t>, std::array<std::uint8_t, 8>> descriptors;  // written, not yet zeroed

  void Reset(Machine model, TraceSink sink);

  // Every platform operation starts with one of these two, with the machine locked. The
  // first counts the operation and answers whether it is the one the run chose to fail
  // (--fail-at); its trace line then says "injected". Releases, and the few operations that
  // cannot fail on Windows, count with the second and never fail.
  bool BeginOperation() noexcept;
  void BeginInfallible() noexcept;
  void FailAt(std::uint64_t operation) noexcept { m_failAt = operation; }

  // The ledger, the one place where acquisitions are counted: an acquisition once it has
  // succeeded (after everything in its operation that could still throw), a release once it
  // has happened; a release of something the library did not hold counts as unbalanced.
  void Acquired(Held what) noexcept { ++m_ledger.held[static_cast<std::size_t>(what)]; }
  void Released(Held what, bool wasHeld) noexcept;
  const Ledger& Holdings() const noexcept { return m_ledger; }

  platform::Handle AddHandle(HandleEntry entry);
  HandleEntry* FindHandle(platform::Handle handle, HandleKind kind);
  ThreadState& ThisThread();

  // Hands the line to the sink. The lines of port accesses and their descriptors fold: a run
  // of them that repeats, unchanged, the last one to four such lines is held back and given
  // as one line {"repeat":N,"count":K} (the N lines before it come K more times), so that a
  // status port polled 99,999 times through a call gate costs the trace a few lines. A line
  // that cannot be built (no memory) is left out of the trace. A sink may throw, to stand for
  // a failure inside the operation (tests do): the exception then leaves the operation,
  // unless it began with BeginInfallible, which never throws.
  void Emit(const TraceLine& line);
  // Gives the sink what a fold under way holds back.
  void FlushPending();
  // The same, and no later line folds with the lines before: the sink may print lines of its
  // own in between (a call's result).
  void EndTraceRun();

 private:
  static constexpr std::size_t kLongestFold = 4;
  void EmitPortLine(std::string text);

  TraceSink m_sink;
  std::deque<std::string> m_portLines;  // the last port lines of the trace, folded ones too
  std::size_t m_foldLength = 0;          // the length of the run being folded; 0: none
  std::size_t m_foldMatched = 0;         // lines of the current repetition folded so far
  std::int64_t m_foldRepeats = 0;        // whole repetitions folded
  std::uint64_t m_operations = 0;  // operations begun since the machine was installed
  std::uint64_t m_failAt = 0;      // the operation to fail; 0: none
  bool m_injecting = false;        // the operation under way is the failed one
  bool m_infallible = false;       // the operation under way began with BeginInfallible
  Ledger m_ledger;
};

State& TheState();

// An IPv4 address of the machine file (host order) as the Windows structures carry it, and
// as dotted text for the trace.
inline std::uint32_t NetworkOrder32(std::uint32_t value) {
  return ((value & 0xFF) << 24) | ((value & 0xFF00) << 8) | ((value >> 8) & 0xFF00) | (value >> 24);
}

inline std::string Dotted(std::uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

}  // namespace vornel::sim::detail
