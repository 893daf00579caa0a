// The Linux WMI provider's interfaces: a locator, the "ROOT\CIMV2" services, an enumerator
// per query and an object per result, each a handle in a table that Release empties.
#include "platform/linux/wmi.h"
#include "platform/linux/backend.h"

#include "platform/linux/ascii_case.h"
#include "platform/linux/failure_detail.h"
#include "platform/linux/wmi_query_text.h"

namespace vornel::platform::linux_backend {
namespace {

// Failures are returned as these codes, and where a method gives out a handle they come with
// kNoHandle, so no node is added to the table on a refused call.
constexpr HResult kWbemEInvalidParameter = static_cast<HResult>(0x80041008u);
constexpr HResult kWbemEInvalidNamespace = static_cast<HResult>(0x8004100Eu);
constexpr HResult kWbemEInvalidQuery = static_cast<HResult>(0x80041017u);
constexpr HResult kWbemEInvalidQueryType = static_cast<HResult>(0x80041018u);

// Find compares the kind on each lookup, so a live handle of the wrong kind is refused like an
// unknown one: a locator passed to ExecQuery gives kWbemEInvalidParameter.
enum NodeKind { kLocator, kServices, kEnumerator, kObject };

std::vector<WmiObject> Answer(const LinuxWmiSources& sources, const RecognisedQuery& query) {
  switch (query.kind) {
    case WmiQueryKind::NetworkAdapters:
      return NetworkAdapterObjects(sources);
    case WmiQueryKind::Bios:
      return BiosObjects();
    case WmiQueryKind::AdapterConfiguration:
      return AdapterConfigurationObjects(sources, query.mac);
    case WmiQueryKind::Processors:
      return ProcessorObjects(sources);
    case WmiQueryKind::OperatingSystem:
      return OperatingSystemObjects();
    case WmiQueryKind::ComputerSystem:
      return ComputerSystemObjects();
    case WmiQueryKind::DiskDrives:
      return DiskDriveObjects();
  }
  // A kind without a case above ends here with an empty list, which a caller sees as a query with
  // no results and not as an error.
  return {};
}

}  // namespace

// One struct serves all four kinds. Locator and services nodes carry nothing but their kind, and
// no node points to another, so a parent may be released before what was made from it.
struct LinuxWmiProvider::Node {
  int kind = kLocator;
  std::vector<WmiObject> results;  // an enumerator's objects
  std::size_t next = 0;            // an enumerator's position
  WmiObject object;                // an object's properties
};

LinuxWmiProvider::LinuxWmiProvider(LinuxWmiSources sources) : m_sources(std::move(sources)) {}

// Defaulted here and not in the header because destroying the table's unique_ptrs needs the
// complete Node type.
LinuxWmiProvider::~LinuxWmiProvider() = default;

// The caller must hold m_lock. The counter goes up before use, so the first handle is 1, and
// Release does not give numbers back, so a stale handle does not come to name a newer node.
Handle LinuxWmiProvider::Add(std::unique_ptr<Node> node) {
  const Handle handle = ++m_lastHandle;
  m_nodes.emplace(handle, std::move(node));
  return handle;
}

// The caller must hold m_lock for as long as it uses the pointer, since a Release on another
// thread destroys the node.
LinuxWmiProvider::Node* LinuxWmiProvider::Find(Handle handle, int kind) {
  const auto found = m_nodes.find(handle);
  if (found == m_nodes.end() || found->second->kind != kind) return nullptr;
  return found->second.get();
}

HResult LinuxWmiProvider::CoInitializeSecurity() { return kSOk; }

InterfaceResult LinuxWmiProvider::CoCreateInstanceWbemLocator() {
  auto node = std::make_unique<Node>();
  node->kind = kLocator;
  const std::lock_guard<std::mutex> lock(m_lock);
  return {kSOk, Add(std::move(node))};
}

// The locator is checked before the namespace, so a bad handle is reported first. Case does not
// matter in the namespace: "root\cimv2" connects too.
InterfaceResult LinuxWmiProvider::ConnectServer(Handle locator, const std::string& nameSpace) {
  const std::lock_guard<std::mutex> lock(m_lock);
  if (Find(locator, kLocator) == nullptr) return {kWbemEInvalidParameter, kNoHandle};
  if (!SameNameIgnoringCase(nameSpace, "ROOT\\CIMV2")) return {kWbemEInvalidNamespace, kNoHandle};
  auto node = std::make_unique<Node>();
  node->kind = kServices;
  return {kSOk, Add(std::move(node))};
}

HResult LinuxWmiProvider::CoSetProxyBlanket(Handle services, const ProxyBlanket&) {
  const std::lock_guard<std::mutex> lock(m_lock);
  return Find(services, kServices) != nullptr ? kSOk : kWbemEInvalidParameter;
}

InterfaceResult LinuxWmiProvider::ExecQuery(Handle services, const std::string& language, const std::string& query,
                                            std::uint32_t) {
  {
    // The lock covers only this check and is dropped while the query reads the machine, so other
    // threads are not held up. The block must end before the second lock below, because std::mutex
    // cannot be locked twice by one thread.
    const std::lock_guard<std::mutex> lock(m_lock);
    if (Find(services, kServices) == nullptr) return {kWbemEInvalidParameter, kNoHandle};
  }
  if (!SameNameIgnoringCase(language, "WQL")) return {kWbemEInvalidQueryType, kNoHandle};
  const auto recognised = RecogniseWmiQuery(query);
  if (!recognised) return {kWbemEInvalidQuery, kNoHandle};
  auto node = std::make_unique<Node>();
  node->kind = kEnumerator;
  // All results are built now, so later calls to Next see the machine as it was at this moment.
  node->results = Answer(m_sources, *recognised);
  const std::lock_guard<std::mutex> lock(m_lock);
  return {kSOk, Add(std::move(node))};
}

// The timeout is ignored because the results are already in memory. With two results, two calls
// give kSOk and the third, like any after it, gives kWbemSFalse.
WmiNextResult LinuxWmiProvider::Next(Handle enumerator, std::int32_t) {
  const std::lock_guard<std::mutex> lock(m_lock);
  Node* node = Find(enumerator, kEnumerator);
  if (node == nullptr) return {kWbemEInvalidParameter, kNoHandle};
  if (node->next >= node->results.size()) return {kWbemSFalse, kNoHandle};
  auto object = std::make_unique<Node>();
  object->kind = kObject;
  // The properties are moved out of the enumerator, which is sound because the position only goes
  // forward and no entry is read twice.
  object->object = std::move(node->results[node->next++]);
  return {kSOk, Add(std::move(object))};
}

WmiPropertyResult LinuxWmiProvider::Get(Handle object, const std::string& property, bool wantCimType) {
  WmiPropertyResult result;
  const std::lock_guard<std::mutex> lock(m_lock);
  const Node* node = Find(object, kObject);
  if (node == nullptr) {
    result.hr = kWbemEInvalidParameter;
    return result;
  }
  // Property names are not case-sensitive in WMI.
  for (const WmiProperty& candidate : node->object) {
    if (SameNameIgnoringCase(candidate.name, property)) {
      // A property that exists but holds a null still succeeds; kWbemENotFound is kept for names
      // the object does not have.
      result.hr = kSOk;
      result.value = candidate.value;
      // The detail is noted only when the property is asked for. This runs under m_lock, so
      // NoteAnswer must not call back into this provider.
      if (!candidate.detail.empty()) NoteAnswer(candidate.detail);
      if (wantCimType) result.cimType = candidate.cimType;
      return result;
    }
  }
  result.hr = kWbemENotFound;
  return result;
}

void LinuxWmiProvider::Release(Handle object) {
  const std::lock_guard<std::mutex> lock(m_lock);
  // Any kind of handle is accepted, and an unknown or already released one erases nothing.
  m_nodes.erase(object);
}

std::size_t LinuxWmiProvider::OpenHandles() const {
  const std::lock_guard<std::mutex> lock(m_lock);
  return m_nodes.size();
}

Wmi& WmiArea() {
  // Built on the first call, once even if threads race, and then shared by the whole process,
  // handle table included.
  static LinuxWmiProvider provider(MachineWmiSources());
  return provider;
}

}  // namespace vornel::platform::linux_backend
