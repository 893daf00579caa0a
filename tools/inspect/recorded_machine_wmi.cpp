// Capture of WMI: how the connection attempts ended, and each query's answer as the library
// took it (refused, no enumerator, or the objects Next handed out with the properties read).
#include "inspect/recorded_machine_state.h"

namespace vornel::inspect {
namespace {

// Rebuilds the WMI side of the captured machine from connection, query, enumerator and property
// events. Connection steps run through a small state machine that files a stage when an attempt
// ends. A query that succeeds maps its enumerator to an entry, Next maps each object it hands out
// to that entry, and property reads follow the object back to where they belong. Each link depends
// on the one before, so events must come in recorded order.
void EndAttempt(CaptureState& s) {
  if (!s.attemptOpen) return;
  s.attemptOpen = false;
  if (s.attemptStage.empty()) return;
  if (s.attemptStage == "ConnectServer" && !s.connected) ++s.connectServerFailures;
  if (s.attemptStage == "ok") s.connected = true;
  s.m.wmi.connect = s.attemptStage;
  // The failures at ConnectServer before the first good connection.
  if (s.connected) s.m.wmi.connectFailuresFirst = s.connectServerFailures;
}

// One attempt runs CoCreateInstance, ConnectServer, CoSetProxyBlanket in turn and stops at the
// first that fails.
void TakeConnection(const Event& e, CaptureState& s) {
  s.m.wmi.asked = true;
  if (e.op == "CoCreateInstance") {
    // An attempt still open at this point has an empty stage, so closing it records nothing. Two
    // failures at ConnectServer followed by a success leave connectFailuresFirst at 2.
    EndAttempt(s);
    s.attemptOpen = true;
    s.attemptStage = e.failed ? "CoCreateInstance" : "";
    if (e.failed) EndAttempt(s);
    return;
  }
  if (!s.attemptOpen) return;
  if (e.op == "ConnectServer" && e.failed) {
    // An event marked failed whose result is not negative is filed as NoServices, and so does not
    // count as a ConnectServer failure.
    s.attemptStage = ResultOf(e, "hr") >= 0 ? "NoServices" : "ConnectServer";
    EndAttempt(s);
  } else if (e.op == "CoSetProxyBlanket") {
    s.attemptStage = e.failed ? "CoSetProxyBlanket" : "ok";
    EndAttempt(s);
  }
}

void TakeQuery(const Event& e, CaptureState& s) {
  CapturedWmi& wmi = s.m.wmi;
  wmi.asked = true;
  const std::string text = e.TextOf("query");
  // Until a match is found this is the position the new entry will get from emplace_back below.
  std::size_t index = wmi.queries.size();
  bool known = false;
  for (std::size_t i = 0; i < wmi.queries.size(); ++i) {
    if (wmi.queries[i].first == text) {
      index = i;
      known = true;
    }
  }
  const auto enumerator = static_cast<std::uint64_t>(e.NumberOf("object"));
  // The enumerator number may equal one already mapped, so it is marked and TakeNext adds nothing
  // to the stored answer.
  if (known) {
    // Asked again in a later load: the first answer stands.
    if (enumerator != platform::kNoHandle) s.repeatedEnumerators.insert(enumerator);
    return;
  }
  wmi.queries.emplace_back(text, CapturedWmiQuery{});
  CapturedWmiQuery& query = wmi.queries.back().second;
  const platform::HResult hr = ResultOf(e, "hr");
  if (hr < 0) {
    query.refuse = hr;
  } else if (enumerator == platform::kNoHandle) {
    query.noEnumerator = true;
  } else {
    s.enumerators[enumerator] = index;
  }
}

void TakeNext(const Event& e, CaptureState& s) {
  const auto enumerator = static_cast<std::uint64_t>(e.NumberOf("enumerator"));
  const auto found = s.enumerators.find(enumerator);
  if (found == s.enumerators.end() || s.repeatedEnumerators.count(enumerator) != 0) return;
  CapturedWmiQuery& query = s.m.wmi.queries[found->second].second;
  const platform::HResult hr = ResultOf(e, "hr");
  const auto object = static_cast<std::uint64_t>(e.NumberOf("object"));
  query.next.insert(query.next.end(), e.times, hr);  // tries the log folded count as many
  if (hr == platform::kSOk && object != platform::kNoHandle) {
    query.objects.push_back(CapturedWmiObject{});
    // Positions are kept instead of pointers because both vectors can grow and move their
    // elements.
    s.objects[object] = CaptureState::ObjectRef{found->second, query.objects.size() - 1};
  } else if (hr != platform::kWbemSFalse) {
    // Reached by other results and also by a success that came without an object.
    query.unusualNext = true;
  }
}

void TakeProperty(const Event& e, CaptureState& s) {
  const auto found = s.objects.find(static_cast<std::uint64_t>(e.NumberOf("object")));
  const auto* result = AnswerOf<platform::WmiPropertyResult>(e);
  if (found == s.objects.end() || result == nullptr) return;
  CapturedWmiObject& object = s.m.wmi.queries[found->second.query].second.objects[found->second.object];
  const std::string name = e.TextOf("property");
  for (const auto& [known, value] : object.properties) {
    // The first reading of a property stands. Leaving before both appends keeps properties and
    // cimTypeAsked the same length, entry for entry.
    if (SameName(known, name)) return;
  }
  object.properties.emplace_back(name, *result);
  object.cimTypeAsked.push_back(e.BoolOf("wantCimType"));
}

}  // namespace

bool TakeWmiEvent(const Event& e, CaptureState& s) {
  if (e.op == "CoCreateInstance" || e.op == "ConnectServer" || e.op == "CoSetProxyBlanket") {
    TakeConnection(e, s);
  } else if (e.op == "ExecQuery") {
    TakeQuery(e, s);
  } else if (e.op == "Next") {
    TakeNext(e, s);
  } else if (e.op == "Get") {
    TakeProperty(e, s);
  } else {
    // These two belong to WMI but leave nothing in the capture; returning true still claims them.
    return e.op == "CoInitializeSecurity" || e.op == "Release";
  }
  return true;
}

void FinishWmi(CaptureState& s) { EndAttempt(s); }

}  // namespace vornel::inspect
