// The simulated machine's state, its installation, fault injection, the ledger of what the
// library holds, and the trace output.
#include "platform/sim/sim_state.h"

#include <cstring>
#include <utility>

#include "platform/sim/reader_support.h"

namespace vornel::sim {
namespace detail {

// Keeps the one State behind the simulated platform operations and the public functions that
// install it, choose a fault and count what is held. An operation locks the mutex, begins with
// BeginOperation or BeginInfallible, and hands its trace line to Emit, which clears the flags the
// begin call set. Reset flushes folded lines first, because they belong to the sink it is about to
// replace, and moves the model in before indexing it, because registryKeys points into
// machine.registry. The public functions lock the mutex themselves, so their caller must not hold
// it.
void State::Reset(Machine model, TraceSink sink) {
  FlushPending();
  machine = std::move(model);
  m_sink = std::move(sink);
  m_portLines.clear();
  handles.clear();
  nextHandle = 0x100;
  threads.clear();
  guidsHandedOut = 0;
  securitySet = false;
  locatorsCreated = 0;
  socketStartups = 0;
  m_operations = 0;
  m_failAt = 0;
  m_injecting = false;
  m_infallible = false;
  m_ledger = Ledger{};
  modules.clear();
  procs.clear();
  loadCounts.clear();
  ide = IdeState{};
  views.clear();
  nextViewBase = kFirstViewBase;
  descriptors.clear();
  registryKeys.clear();
  for (const RegistryKeyModel& key : machine.registry) {
    const std::string path = reader::UpperAscii(key.path);
    // Overwrites a null entry left by a deeper key, while the emplace below keeps an existing
    // entry, so parents and children may come in either order. For A\B\C the loop adds A\B and A.
    registryKeys[path] = &key;
    // Every key above a present key exists too, with no values of its own.
    for (std::size_t slash = path.find('\\'); slash != std::string::npos; slash = path.find('\\', slash + 1)) {
      registryKeys.emplace(path.substr(0, slash), nullptr);
    }
  }
}

// Numbers run 0x100, 0x104, 0x108 and are not reused here before the next Reset, so a stale handle
// finds no newer entry.
platform::Handle State::AddHandle(HandleEntry entry) {
  const platform::Handle handle = nextHandle;
  nextHandle += 4;
  handles[handle] = std::move(entry);
  return handle;
}

// A handle of another kind gives null, like an unknown one. The pointer survives additions to the
// map, but not the erasure of its own entry.
HandleEntry* State::FindHandle(platform::Handle handle, HandleKind kind) {
  const auto found = handles.find(handle);
  if (found == handles.end() || found->second.kind != kind) return nullptr;
  return &found->second;
}

// The first call on a thread builds its entry from the machine's apartment setting, so COM entered
// by the host counts as one entry the library did not make.
ThreadState& State::ThisThread() {
  const auto id = std::this_thread::get_id();
  auto found = threads.find(id);
  if (found != threads.end()) return found->second;
  ThreadState fresh;
  if (machine.apartment == Machine::Apartment::Sta) {
    fresh.model = ComModel::Sta;
    fresh.hostCount = 1;
  } else if (machine.apartment == Machine::Apartment::Mta) {
    fresh.model = ComModel::Mta;
    fresh.hostCount = 1;
  }
  return threads.emplace(id, fresh).first->second;
}

bool State::BeginOperation() noexcept {
  m_injecting = ++m_operations == m_failAt;
  m_infallible = false;
  return m_injecting;
}

// A release takes a number too, so a chosen fault that falls on one injects nothing.
void State::BeginInfallible() noexcept {
  ++m_operations;
  m_injecting = false;
  m_infallible = true;
}

void State::Released(Held what, bool wasHeld) noexcept {
  const auto index = static_cast<std::size_t>(what);
  if (wasHeld && m_ledger.held[index] > 0) {
    --m_ledger.held[index];
  } else {
    ++m_ledger.unbalanced[index];
  }
}

namespace {

bool IsPortLine(const char* op) {
  for (const char* port : {"PortIn", "PortOut", "FindFreeDescriptor", "DescriptorWrite"}) {
    if (std::strcmp(op, port) == 0) return true;
  }
  return false;
}

}  // namespace

void State::Emit(const TraceLine& line) {
  // Both flags are cleared before anything can return or throw, so they cannot carry over into the
  // next operation.
  const bool injected = std::exchange(m_injecting, false);
  const bool infallible = std::exchange(m_infallible, false);
  if (!m_sink || line.Lost()) return;
  std::string text;
  try {
    text = line.Finish();
    if (injected) text.insert(text.size() - 1, ",\"injected\":true");
  } catch (...) {
    return;  // no memory for the line: the trace goes without it, the operation stands
  }
  try {
    if (IsPortLine(line.Op())) {
      EmitPortLine(std::move(text));
      return;
    }
    FlushPending();
    m_portLines.clear();
    m_sink(text);
  } catch (...) {
    // Releases are noexcept, so an exception that escaped from here would end the process.
    if (!infallible) throw;  // a sink that stands for a failure inside the operation
  }
}

// For the lines A B A B A C, the first A and B go out at once. The third line starts a fold of
// length 2, the fourth completes one repetition and the fifth is a single matched line. C then
// flushes {"repeat":2,"count":1} and that A, and goes out itself.
void State::EmitPortLine(std::string text) {
  // A line the same as the one `length` lines before it goes on (or begins) a fold of that
  // length; any other line ends the fold.
  if (m_foldLength > 0 && text != m_portLines[m_portLines.size() - m_foldLength]) FlushPending();
  if (m_foldLength == 0) {
    for (std::size_t length = 1; length <= std::min(kLongestFold, m_portLines.size()); ++length) {
      if (text == m_portLines[m_portLines.size() - length]) {
        m_foldLength = length;
        break;
      }
    }
  }
  if (m_foldLength == 0) {
    m_sink(text);
  } else if (++m_foldMatched == m_foldLength) {
    m_foldMatched = 0;
    ++m_foldRepeats;
  }
  // Folded lines are kept as well: the next comparison looks back at them, and FlushPending may
  // have to send them.
  m_portLines.push_back(std::move(text));
  if (m_portLines.size() > kLongestFold) m_portLines.pop_front();
}

void State::FlushPending() {
  // The counters are zeroed before the sink runs, so a sink that throws leaves no half-open fold
  // behind.
  const std::size_t length = std::exchange(m_foldLength, 0);
  const std::size_t matched = std::exchange(m_foldMatched, 0);
  const std::int64_t repeats = std::exchange(m_foldRepeats, 0);
  if (length == 0 || !m_sink) return;
  if (repeats > 0) {
    m_sink("{\"repeat\":" + std::to_string(length) + ",\"count\":" + std::to_string(repeats) + "}");
  }
  // The start of a repetition that did not run to its end: the last lines folded.
  for (std::size_t i = m_portLines.size() - matched; i < m_portLines.size(); ++i) m_sink(m_portLines[i]);
}

void State::EndTraceRun() {
  FlushPending();
  m_portLines.clear();
}

State& TheState() {
  // Allocated once and not deleted, so destructors that run at program exit can still reach it.
  static State* state = [] {
    auto* fresh = new State();
    fresh->Reset(Machine{}, nullptr);
    return fresh;
  }();
  return *state;
}

}  // namespace detail

void Install(Machine machine, TraceSink sink) {
  auto& state = detail::TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.Reset(std::move(machine), std::move(sink));
}

void InstallDefault() { Install(Machine{}, nullptr); }

void FlushTrace() {
  auto& state = detail::TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.EndTraceRun();
}

// The number counts from the last Install, not from this call: after five operations, 6 fails the
// next one and 3 matches none.
void FailOperation(std::uint64_t operation) {
  auto& state = detail::TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.FailAt(operation);
}

OpenResources CountOpenResources() {
  using detail::Held;
  auto& state = detail::TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  const detail::Ledger& ledger = state.Holdings();
  const auto held = [&](Held what) { return ledger.held[static_cast<std::size_t>(what)]; };
  OpenResources open;
  open.registryKeys = held(Held::Key);
  open.devices = held(Held::Device);
  open.libraries = held(Held::Library);
  open.wmiInterfaces = held(Held::Object);
  open.sections = held(Held::Section);
  open.comEntries = held(Held::Com);
  open.comUnbalanced = ledger.unbalanced[static_cast<std::size_t>(Held::Com)];
  open.socketStartups = held(Held::Socket);
  open.mappedViews = held(Held::View);
  open.descriptors = held(Held::Descriptor);
  return open;
}

Balance CountBalance() {
  using detail::Held;
  auto& state = detail::TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  const detail::Ledger& ledger = state.Holdings();
  // Positive means still held, negative means released too often: nothing held and one extra
  // release gives -1.
  const auto net = [&](Held what) {
    const auto index = static_cast<std::size_t>(what);
    return ledger.held[index] - ledger.unbalanced[index];
  };
  Balance balance;
  balance.handles = net(Held::Device);
  balance.keys = net(Held::Key);
  balance.libraries = net(Held::Library);
  balance.com = net(Held::Com);
  balance.objects = net(Held::Object);
  balance.sockets = net(Held::Socket);
  balance.sections = net(Held::Section);
  balance.views = net(Held::View);
  balance.descriptors = net(Held::Descriptor);
  return balance;
}

}  // namespace vornel::sim
