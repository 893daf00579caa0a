// The simulated machine's state, its installation and the trace output.
#include "platform/sim/sim_state.h"

#include "platform/sim/reader_support.h"

namespace vornel::sim {
namespace detail {

void State::Reset(Machine model, TraceSink sink) {
  FlushPending();
  machine = std::move(model);
  m_sink = std::move(sink);
  m_pending.clear();
  m_pendingCount = 0;
  handles.clear();
  nextHandle = 0x100;
  threads.clear();
  guidsHandedOut = 0;
  securitySet = false;
  locatorsCreated = 0;
  socketStartups = 0;
  comUnbalanced = 0;
  modules.clear();
  procs.clear();
  loadCounts.clear();
  ide = IdeState{};
  views.clear();
  descriptors.clear();
  registryKeys.clear();
  for (const RegistryKeyModel& key : machine.registry) {
    const std::string path = reader::UpperAscii(key.path);
    registryKeys[path] = &key;
    // Every key above a present key exists too, with no values of its own.
    for (std::size_t slash = path.find('\\'); slash != std::string::npos; slash = path.find('\\', slash + 1)) {
      registryKeys.emplace(path.substr(0, slash), nullptr);
    }
  }
}

platform::Handle State::AddHandle(HandleEntry entry) {
  const platform::Handle handle = nextHandle;
  nextHandle += 4;
  handles[handle] = std::move(entry);
  return handle;
}

HandleEntry* State::FindHandle(platform::Handle handle, HandleKind kind) {
  const auto found = handles.find(handle);
  if (found == handles.end() || found->second.kind != kind) return nullptr;
  return &found->second;
}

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

void State::Emit(const TraceLine& line) {
  if (!m_sink) return;
  std::string text = line.Finish();
  if (line.Op() == "PortIn") {
    if (m_pendingCount > 0 && text == m_pending) {
      ++m_pendingCount;
      return;
    }
    FlushPending();
    m_pending = std::move(text);
    m_pendingCount = 1;
    return;
  }
  FlushPending();
  m_sink(text);
}

void State::FlushPending() {
  if (m_pendingCount == 0 || !m_sink) {
    m_pendingCount = 0;
    return;
  }
  std::string text = std::move(m_pending);
  if (m_pendingCount > 1) text.insert(text.size() - 1, ",\"count\":" + std::to_string(m_pendingCount));
  m_pending.clear();
  m_pendingCount = 0;
  m_sink(text);
}

State& TheState() {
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
  state.FlushPending();
}

OpenResources CountOpenResources() {
  auto& state = detail::TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  OpenResources open;
  for (const auto& [handle, entry] : state.handles) {
    switch (entry.kind) {
      case detail::HandleKind::RegistryKey: ++open.registryKeys; break;
      case detail::HandleKind::Device: ++open.devices; break;
      case detail::HandleKind::Locator:
      case detail::HandleKind::Services:
      case detail::HandleKind::Enumerator:
      case detail::HandleKind::WmiObject: ++open.wmiInterfaces; break;
      case detail::HandleKind::Section: ++open.sections; break;
      case detail::HandleKind::Module:
      case detail::HandleKind::Proc: break;
    }
  }
  for (const auto& [module, count] : state.loadCounts) open.libraries += count;
  for (const auto& [id, thread] : state.threads) open.comEntries += thread.libraryCount;
  open.comUnbalanced = state.comUnbalanced;
  open.socketStartups = state.socketStartups;
  open.mappedViews = static_cast<int>(state.views.size());
  open.descriptors = static_cast<int>(state.descriptors.size());
  return open;
}

}  // namespace vornel::sim
