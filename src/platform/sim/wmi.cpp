// WMI of the simulated machine: the connection stages with the failure the machine names,
// queries answered by their exact text, enumerators that follow the machine's Next results,
// and objects whose properties carry their own result codes and CIM types.
#include "platform/sim/backend.h"
#include "platform/sim/reader_support.h"
#include "platform/sim/sim_state.h"

namespace vornel::sim::detail {
namespace {

using platform::HResult;
using platform::InterfaceResult;

// Plays the WMI call chain from the machine model: a locator leads to services, services to an
// enumerator, and an enumerator to objects whose properties Get reads. Each link is a handle in
// State's table, with pointers into the installed model where it needs data, so handles last no
// longer than that machine. The methods share one order: lock, begin the operation, pick a result
// code, add a handle on success, emit the trace line, and only then enter the acquisition in the
// ledger. An injected fault is tested before the other causes of failure and wins over them.
constexpr HResult kCoENotInitialized = static_cast<HResult>(0x800401F0u);
constexpr HResult kRpcETooLate = static_cast<HResult>(0x80010119u);
constexpr HResult kRegDbEClassNotReg = static_cast<HResult>(0x80040154u);
constexpr HResult kWbemEFailed = static_cast<HResult>(0x80041001u);
constexpr HResult kWbemEInvalidParameter = static_cast<HResult>(0x80041008u);
constexpr HResult kWbemEInvalidNamespace = static_cast<HResult>(0x8004100Eu);
constexpr HResult kWbemEInvalidQueryType = static_cast<HResult>(0x80041011u);
constexpr HResult kEAccessDenied = static_cast<HResult>(0x80070005u);

const char* KindName(HandleKind kind) {
  switch (kind) {
    case HandleKind::Locator: return "locator";
    case HandleKind::Services: return "services";
    case HandleKind::Enumerator: return "enumerator";
    case HandleKind::WmiObject: return "object";
    default: return "other";
  }
}

std::string ValueJson(const platform::WmiValue& value) {
  using Kind = platform::WmiValue::Kind;
  switch (value.kind) {
    case Kind::Text: return QuoteBytes(value.text);
    case Kind::Bool: return value.truth ? "true" : "false";
    case Kind::Int32: return std::to_string(value.integer);
    case Kind::TextList: {
      std::string list = "[";
      for (std::size_t i = 0; i < value.list.size(); ++i) list += (i ? "," : "") + QuoteBytes(value.list[i]);
      return list + "]";
    }
    // Empty, Null and Other all become null here; the "kind" field that Get writes beside the
    // value tells them apart.
    default: return "null";
  }
}

const char* ValueKindName(platform::WmiValue::Kind kind) {
  using Kind = platform::WmiValue::Kind;
  switch (kind) {
    case Kind::Empty: return "empty";
    case Kind::Null: return "null";
    case Kind::Text: return "text";
    case Kind::Bool: return "bool";
    case Kind::Int32: return "int";
    case Kind::TextList: return "list";
    case Kind::Other: return "other";
  }
  // Reached only by a value outside the enumeration.
  return "other";
}

class SimWmi : public platform::Wmi {
 public:
  HResult CoInitializeSecurity() override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    const bool injected = s.BeginOperation();
    HResult hr = platform::kSOk;
    if (injected) {
      hr = platform::kEFail;
    } else if (s.ThisThread().model == ComModel::None) {
      // ThisThread takes the host's apartment into account, so this fails only where neither the
      // host nor the library has entered COM on the calling thread.
      hr = kCoENotInitialized;
    } else if (s.securitySet) {
      hr = kRpcETooLate;  // the process security is set once
    } else {
      // Kept in State and not per thread, so after one success a call from another thread is too
      // late as well, until the next Reset. A failed call leaves it unset and can be repeated.
      s.securitySet = true;
    }
    TraceLine line("CoInitializeSecurity");
    line.Number("hr", hr);
    s.Emit(line);
    return hr;
  }

  InterfaceResult CoCreateInstanceWbemLocator() override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    InterfaceResult result;
    const bool injected = s.BeginOperation();
    // Counted before the outcome is known, so injected and refused attempts use up a number too.
    const std::uint32_t attempt = ++s.locatorsCreated;
    if (injected) {
      result.hr = platform::kEFail;
    } else if (s.ThisThread().model == ComModel::None) {
      result.hr = kCoENotInitialized;
    } else if (s.machine.wmi.connect == WmiConnectStage::CoCreateInstance && attempt > s.machine.wmi.connectFailuresFirst) {
      // With connectFailuresFirst at 2 and this stage chosen, attempts 1 and 2 still get a
      // locator, which ConnectServer then refuses; from attempt 3 on the class is not registered.
      result.hr = kRegDbEClassNotReg;
    } else {
      HandleEntry entry;
      entry.kind = HandleKind::Locator;
      entry.nextCall = attempt;  // which connection attempt this locator belongs to
      result.hr = platform::kSOk;
      result.object = s.AddHandle(entry);
    }
    TraceLine line("CoCreateInstance");
    line.Text("clsid", "WbemLocator").Number("hr", result.hr).Bool("interface", result.object != platform::kNoHandle);
    s.Emit(line);
    // Follows Emit because a sink may throw: the caller then receives no interface, and the ledger
    // must not expect a release for it. The other methods that return a handle keep the same
    // order.
    if (result.object != platform::kNoHandle) s.Acquired(Held::Object);
    return result;
  }

  InterfaceResult ConnectServer(platform::Handle locator, const std::string& nameSpace) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    InterfaceResult result;
    const HandleEntry* entry = s.FindHandle(locator, HandleKind::Locator);
    const WmiConnectStage stage = s.machine.wmi.connect;
    if (s.BeginOperation()) {
      result.hr = platform::kEFail;
    } else if (entry == nullptr) {
      result.hr = kWbemEInvalidParameter;
    } else if (!reader::SameName(nameSpace, "ROOT\\CIMV2")) {
      result.hr = kWbemEInvalidNamespace;
    } else if (entry->nextCall <= s.machine.wmi.connectFailuresFirst || stage == WmiConnectStage::ConnectServer ||
               stage == WmiConnectStage::CoCreateInstance) {
      // For a locator, nextCall holds its attempt number. With connectFailuresFirst at 1 and no
      // failing stage, the first locator fails here each time it is used, and the second one
      // connects. Retrying therefore needs a new locator, not just another call.
      result.hr = kWbemEFailed;
    } else if (stage == WmiConnectStage::NoServices) {
      // Success without an interface: the code alone does not tell the caller that it has services
      // to use.
      result.hr = platform::kSOk;
    } else {
      // The new entry holds no link to its locator, so releasing the locator leaves the services
      // usable.
      HandleEntry services;
      services.kind = HandleKind::Services;
      result.hr = platform::kSOk;
      result.object = s.AddHandle(services);
    }
    TraceLine line("ConnectServer");
    line.Text("namespace", nameSpace).Number("hr", result.hr).Bool("interface", result.object != platform::kNoHandle);
    s.Emit(line);
    if (result.object != platform::kNoHandle) s.Acquired(Held::Object);
    return result;
  }

  // Checks the handle and the failing stage, and records the blanket's settings in the trace.
  // Nothing is stored, so ExecQuery behaves the same whether or not this was called.
  HResult CoSetProxyBlanket(platform::Handle services, const platform::ProxyBlanket& blanket) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    HResult hr = platform::kSOk;
    if (s.BeginOperation()) {
      hr = platform::kEFail;
    } else if (s.FindHandle(services, HandleKind::Services) == nullptr) {
      hr = kWbemEInvalidParameter;
    } else if (s.machine.wmi.connect == WmiConnectStage::CoSetProxyBlanket) {
      hr = kEAccessDenied;
    }
    TraceLine line("CoSetProxyBlanket");
    line.Number("authnService", blanket.authnService).Number("authzService", blanket.authzService);
    line.Number("authnLevel", blanket.authnLevel).Number("impLevel", blanket.impLevel);
    line.Number("capabilities", blanket.capabilities).Number("hr", hr);
    s.Emit(line);
    return hr;
  }

  InterfaceResult ExecQuery(platform::Handle services, const std::string& language, const std::string& query,
                            std::uint32_t flags) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    InterfaceResult result;
    // The lookup uses the query text as given, so a text that differs by a single space counts as
    // unlisted. The model pointer remains null then, which leads to an empty enumerator and not to
    // an error.
    const auto found = s.machine.wmi.queries.find(query);
    const WmiQueryModel* model = found == s.machine.wmi.queries.end() ? nullptr : &found->second;
    if (s.BeginOperation()) {
      result.hr = platform::kEFail;
    } else if (s.FindHandle(services, HandleKind::Services) == nullptr) {
      result.hr = kWbemEInvalidParameter;
    } else if (!reader::SameName(language, "WQL")) {
      result.hr = kWbemEInvalidQueryType;
    } else if (model && model->refuse) {
      // The model supplies the code itself, so a refusal can carry whichever failure the machine
      // file names.
      result.hr = *model->refuse;
    } else if (model && model->noEnumerator) {
      // Like the NoServices stage: success, but no enumerator to call Next on.
      result.hr = platform::kSOk;
    } else {
      HandleEntry entry;
      entry.kind = HandleKind::Enumerator;
      entry.query = model;  // none: a query the machine does not list returns no objects
      result.hr = platform::kSOk;
      result.object = s.AddHandle(entry);
    }
    TraceLine line("ExecQuery");
    line.Text("language", language).Text("query", query).Number("flags", flags).Number("hr", result.hr);
    line.Bool("enumerator", result.object != platform::kNoHandle);
    s.Emit(line);
    if (result.object != platform::kNoHandle) s.Acquired(Held::Object);
    return result;
  }

  // The model's list of results is used up first, one per call, and the remaining objects follow.
  // With the results S_OK and 0x80041001 and three objects, the calls give object 0, the error,
  // object 1, object 2, and then kWbemSFalse. The timeout is only traced; nothing waits.
  platform::WmiNextResult Next(platform::Handle enumerator, std::int32_t timeout) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    platform::WmiNextResult result;
    HandleEntry* entry = s.FindHandle(enumerator, HandleKind::Enumerator);
    const WmiObjectModel* object = nullptr;
    if (s.BeginOperation()) {
      result.hr = platform::kEFail;
    } else if (entry == nullptr) {
      result.hr = kWbemEInvalidParameter;
    } else {
      const WmiQueryModel* query = entry->query;
      // Advances on each call that reaches a valid enumerator, whatever its result. An injected
      // failure does not get here, so it skips neither a listed result nor an object.
      const std::size_t call = entry->nextCall++;
      const std::size_t objectCount = query ? query->objects.size() : 0;
      if (query && call < query->next.size()) {
        result.hr = query->next[call];
        // Only S_OK hands out an object, so a listed error loses none. A listed S_OK with no
        // objects left returns success without one.
        if (result.hr == platform::kSOk && entry->nextObject < objectCount) object = &query->objects[entry->nextObject++];
      } else if (entry->nextObject < objectCount) {
        result.hr = platform::kSOk;
        // query cannot be null here, because objectCount is 0 without it.
        object = &query->objects[entry->nextObject++];
      } else {
        result.hr = platform::kWbemSFalse;
      }
    }
    if (object != nullptr) {
      HandleEntry objectEntry;
      objectEntry.kind = HandleKind::WmiObject;
      // Points into the model and not to the enumerator, so the object stays usable after its
      // enumerator is released.
      objectEntry.object = object;
      result.object = s.AddHandle(objectEntry);
    }
    TraceLine line("Next");
    line.Number("timeout", timeout).Number("hr", result.hr).Bool("object", result.object != platform::kNoHandle);
    s.Emit(line);
    if (result.object != platform::kNoHandle) s.Acquired(Held::Object);
    return result;
  }

  platform::WmiPropertyResult Get(platform::Handle object, const std::string& property, bool wantCimType) override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    platform::WmiPropertyResult result;
    const HandleEntry* entry = s.FindHandle(object, HandleKind::WmiObject);
    const WmiPropertyModel* model = nullptr;
    if (s.BeginOperation()) {
      result.hr = platform::kEFail;
    } else if (entry == nullptr) {
      result.hr = kWbemEInvalidParameter;
    } else {
      for (const auto& [name, p] : entry->object->properties) {
        // The loop does not stop at a match, so if several names match, the last one counts.
        if (reader::SameName(name, property)) model = &p;
      }
      // A default that the block below replaces when a property was found.
      result.hr = platform::kWbemENotFound;  // a property the object does not have
    }
    if (model != nullptr) {
      result.hr = model->hr;
      // The value is copied even when the model's code is a failure, so a property can return
      // both.
      result.value = model->value;
      if (wantCimType) result.cimType = model->cimType;
    }
    TraceLine line("Get");
    line.Text("property", property).Number("hr", result.hr).Text("kind", ValueKindName(result.value.kind));
    // An empty value gets no "value" field at all, whereas a null one is written as null.
    if (result.value.kind != platform::WmiValue::Kind::Empty) line.Json("value", ValueJson(result.value));
    if (wantCimType) line.Hex("cimType", static_cast<std::uint32_t>(result.cimType));
    s.Emit(line);
    return result;
  }

  void Release(platform::Handle object) noexcept override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.BeginInfallible();
    TraceLine line("Release");
    const auto found = s.handles.find(object);
    // The kind is checked because the table also holds registry keys, devices and others. Such a
    // handle stays in place, and the call counts as an unbalanced release.
    if (found != s.handles.end() && (found->second.kind == HandleKind::Locator || found->second.kind == HandleKind::Services ||
                                     found->second.kind == HandleKind::Enumerator ||
                                     found->second.kind == HandleKind::WmiObject)) {
      // Must come before the erase, which invalidates found.
      line.Text("object", KindName(found->second.kind));
      // There is no reference count: one Release ends the handle, and a second one on it is traced
      // as "unknown" and counted as unbalanced.
      s.handles.erase(found);
      s.Released(Held::Object, true);
    } else {
      line.Text("object", "unknown");
      s.Released(Held::Object, false);
    }
    s.Emit(line);
  }
};

}  // namespace

platform::Wmi& WmiArea() {
  // Holds no data of its own, so installing another machine needs no change here.
  static SimWmi wmi;
  return wmi;
}

}  // namespace vornel::sim::detail
