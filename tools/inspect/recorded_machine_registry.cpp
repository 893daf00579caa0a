// Capture of the registry: the keys the library opened (followed through relative opens) and
// the values it read, or only their sizes where it asked with a buffer too small.
#include "inspect/recorded_machine_state.h"

namespace vornel::inspect {
namespace {

// Turns registry open and query events into the captured machine's list of keys and values. A
// successful open joins its parent's path to the name asked for and files the result under the
// returned handle, which is all a later query carries to find its key. Events must therefore
// arrive in recorded order, and an event whose handle was never filed is dropped. Keys and values
// are looked up with SameName before being added, so a repeated event reuses the entry.
CapturedRegistryKey& Key(CapturedMachine& m, const std::string& path) {
  for (auto& key : m.registry) {
    if (SameName(key.path, path)) return key;
  }
  m.registry.push_back(CapturedRegistryKey{path, {}});
  return m.registry.back();
}

void TakeKeyOpen(const Event& e, CaptureState& s) {
  if (!e.BoolOf("ok")) return;
  const auto parent = static_cast<std::uint64_t>(e.NumberOf("parent"));
  std::string base;
  if (parent != platform::kLocalMachineKey) {
    const auto found = s.keys.find(parent);
    if (found == s.keys.end()) return;
    base = found->second;
  }
  std::string path = e.TextOf("path");
  while (!path.empty() && path.back() == '\\') path.pop_back();
  // Parent "SOFTWARE" with "Vendor" gives "SOFTWARE\Vendor"; an empty name reopens the parent and
  // gives its path unchanged, without a trailing backslash.
  const std::string full = base.empty() ? path : path.empty() ? base : base + "\\" + path;
  s.keys[static_cast<std::uint64_t>(e.NumberOf("key"))] = full;
  if (!full.empty()) Key(s.m, full);
}

void TakeValue(const Event& e, CaptureState& s) {
  const auto found = s.keys.find(static_cast<std::uint64_t>(e.NumberOf("key")));
  if (found == s.keys.end() || found->second.empty()) return;
  const auto* value = AnswerOf<platform::RegistryValue>(e);
  if (value == nullptr || (value->status != platform::kErrorSuccess && value->status != platform::kErrorMoreData)) return;
  CapturedRegistryKey& key = Key(s.m, found->second);
  const std::string name = e.TextOf("value");
  CapturedRegistryValue* stored = nullptr;
  for (auto& [valueName, v] : key.values) {
    if (SameName(valueName, name)) stored = &v;
  }
  if (stored == nullptr) {
    key.values.emplace_back(name, CapturedRegistryValue{});
    stored = &key.values.back().second;
  }
  // Complete data is never overwritten, but a value known only by its size still takes a later
  // full answer.
  if (stored->dataKnown) return;
  stored->type = value->type;
  if (value->status == platform::kErrorSuccess) {
    stored->data = value->data;
    stored->data.resize(value->dataSize, 0);
    stored->dataKnown = true;
  } else {
    // Zeros of the reported length keep the size, and dataKnown stays false so a later successful
    // read replaces them.
    stored->data.assign(value->dataSize, 0);
  }
}

}  // namespace

bool TakeRegistryEvent(const Event& e, CaptureState& s) {
  if (e.op == "RegOpenKeyExA") {
    TakeKeyOpen(e, s);
  } else if (e.op == "RegQueryValueExA") {
    TakeValue(e, s);
  } else {
    return e.op == "RegCloseKey";
  }
  return true;
}

}  // namespace vornel::inspect
