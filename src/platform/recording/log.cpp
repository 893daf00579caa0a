// The log of a recording and the fields of its events.
#include "platform/recording/recording.h"

#include <atomic>

namespace vornel::platform::recording {
namespace {

std::atomic<Log*> g_log{nullptr};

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
  return Text(name, std::string(value.begin(), value.end()));
}

Event& Event::Bool(const char* name, bool value) {
  Field field = Make(name, Field::Kind::Bool);
  field.truth = value;
  fields.push_back(std::move(field));
  return *this;
}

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

void Log::Add(Event event) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_events.push_back(std::move(event));
}

std::vector<Event> Log::Events() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_events;
}

void Log::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_events.clear();
}

void Attach(Log* log) { g_log.store(log); }

void Record(Event event) {
  if (Log* log = g_log.load()) log->Add(std::move(event));
}

void Mark(const std::string& kind, const std::string& name) {
  Event event("mark");
  event.Text("kind", kind).Text("name", name);
  Record(std::move(event));
}

}  // namespace vornel::platform::recording
