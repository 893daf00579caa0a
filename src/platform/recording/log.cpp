// The log of a recording and the fields of its events.
#include "platform/recording/recording.h"

#include <atomic>

namespace vornel::platform::recording {
namespace {

// Builds events field by field, sends them to the attached log and folds repeated runs there into
// counts. Record takes any pending failure detail, then hands the event to Log::Add, which files
// it under the mutex and looks for a cycle at the tail. While a cycle is open, matching events
// collect in m_round and raise the counts only when a round completes. g_log and g_details are
// borrowed pointers, atomic because they are read outside that mutex; null switches either off,
// and the objects must outlive their use by Record.
std::atomic<Log*> g_log{nullptr};
std::atomic<FailureDetails*> g_details{nullptr};

Field Make(const char* name, Field::Kind kind) {
  Field field;
  field.name = name;
  field.kind = kind;
  return field;
}

}  // namespace

Event& Event::Number(const char* name, std::int64_t value) {
  Field field = Make(name, Field::Kind::Number);
  field.number = value;
  fields.push_back(std::move(field));
  return *this;
}

Event& Event::Hex(const char* name, std::int64_t value) {
  // The kind stays Number, so NumberOf reads hex fields too; SameField compares the flag, so 16 in
  // hex and 16 in decimal differ.
  Number(name, value);
  fields.back().hex = true;
  return *this;
}

Event& Event::Text(const char* name, const std::string& value) {
  Field field = Make(name, Field::Kind::Text);
  field.text = value;
  fields.push_back(std::move(field));
  return *this;
}

Event& Event::Bytes(const char* name, const std::vector<std::uint8_t>& value) {
  // The string is built from iterators, so zero bytes are kept and the length is that of the data.
  return Text(name, std::string(value.begin(), value.end()));
}

Event& Event::Bool(const char* name, bool value) {
  Field field = Make(name, Field::Kind::Bool);
  field.truth = value;
  fields.push_back(std::move(field));
  return *this;
}

namespace {

bool SameField(const Field& a, const Field& b) {
  return a.name == b.name && a.kind == b.kind && a.number == b.number && a.hex == b.hex && a.text == b.text &&
         a.truth == b.truth;
}

}  // namespace

bool Event::SameAs(const Event& other) const {
  // The core's notes and the program's marks are the structure explain reads: never folded.
  if (op == "source" || op == "mark") return false;
  if (op != other.op || failed != other.failed || answer.has_value() || other.answer.has_value()) return false;
  if (fields.size() != other.fields.size()) return false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!SameField(fields[i], other.fields[i])) return false;
  }
  return true;
}

// The first match wins; adding a field does not check for a duplicate name.
const Field* Event::Find(const std::string& name) const {
  for (const Field& field : fields) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

std::int64_t Event::NumberOf(const std::string& name, std::int64_t otherwise) const {
  const Field* field = Find(name);
  return field != nullptr && field->kind == Field::Kind::Number ? field->number : otherwise;
}

std::string Event::TextOf(const std::string& name) const {
  const Field* field = Find(name);
  return field != nullptr && field->kind == Field::Kind::Text ? field->text : std::string();
}

bool Event::BoolOf(const std::string& name) const {
  const Field* field = Find(name);
  return field != nullptr && field->kind == Field::Kind::Bool && field->truth;
}

bool Log::Repeats(std::size_t end, std::size_t length) const {
  // Two rounds need twice the length in events; the check also keeps i - length from wrapping
  // below zero.
  if (end < 2 * length) return false;
  for (std::size_t i = end - length; i < end; ++i) {
    if (!m_events[i].SameAs(m_events[i - length])) return false;
  }
  return true;
}

void Log::AddLocked(Event event) {
  if (m_cycle != 0) {
    // The event that the new one must repeat: with 5 events, a cycle of 2 and one event in
    // m_round, place is 5 - 2 + 1 = 4, the last.
    const std::size_t place = m_events.size() - m_cycle + m_round.size();
    if (event.SameAs(m_events[place])) {
      m_round.push_back(std::move(event));
      if (m_round.size() == m_cycle) {
        // One more round of the cycle: counted on the cycle's events.
        for (std::size_t i = 0; i < m_cycle; ++i) m_events[m_events.size() - m_cycle + i].times += m_round[i].times;
        m_round.clear();
      }
      return;
    }
    // The cycle ends; the part of a round seen so far is filed like any other event.
    std::vector<Event> partial = std::move(m_round);
    m_round.clear();
    // Must be zero before the recursion, so that the first refiled event is appended below;
    // refiling may itself open a new cycle.
    m_cycle = 0;
    for (Event& seen : partial) AddLocked(std::move(seen));
    AddLocked(std::move(event));
    return;
  }
  m_events.push_back(std::move(event));
  // Shortest cycle first. For A B A B, length 1 fails on B against A and length 2 matches: the
  // counts of the second A B are added to the first, the second is erased and m_cycle becomes 2.
  for (std::size_t length = 1; length <= kLongestCycle; ++length) {
    if (!Repeats(m_events.size(), length)) continue;
    // The last `length` events are a second round of the ones before: counted there.
    const std::size_t first = m_events.size() - 2 * length;
    for (std::size_t i = 0; i < length; ++i) m_events[first + i].times += m_events[first + length + i].times;
    m_events.erase(m_events.end() - static_cast<std::ptrdiff_t>(length), m_events.end());
    m_cycle = length;
    return;
  }
}

void Log::Add(Event event) {
  std::lock_guard<std::mutex> lock(m_mutex);
  AddLocked(std::move(event));
}

std::vector<Event> Log::Events() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<Event> events = m_events;
  // An unfinished round is not yet counted in times, so its events are appended to leave none out.
  events.insert(events.end(), m_round.begin(), m_round.end());
  return events;
}

void Log::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_events.clear();
  m_round.clear();
  // Reset together with the lists: a leftover cycle would make AddLocked index into an empty
  // m_events.
  m_cycle = 0;
}

void Attach(Log* log) { g_log.store(log); }

void TakeDetailsFrom(FailureDetails* details) {
  // Listening starts before the pointer is published, so Record does not take from these details
  // before Listen has been called.
  if (details != nullptr) details->Listen();
  g_details.store(details);
}

void Record(Event event) {
  // Taken after every operation, recorded or not, so that a detail never outlives its call.
  FailureDetails* details = g_details.load();
  std::string detail = details != nullptr && event.op != "source" && event.op != "mark" ? details->Take(event.failed)
                                                                                          : std::string();
  Log* log = g_log.load();
  if (log == nullptr) return;
  // The detail becomes a field, so two failures with different details do not fold together.
  if (!detail.empty()) event.Text("detail", detail);
  log->Add(std::move(event));
}

void Mark(const std::string& kind, const std::string& name) {
  Event event("mark");
  event.Text("kind", kind).Text("name", name);
  Record(std::move(event));
}

}  // namespace vornel::platform::recording
