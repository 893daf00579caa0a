// The recording layer: a decorator over a build's backend that forwards every platform
// operation and files it (name, arguments, result) in a log, with the core's notes on which
// source each group of operations served. Linked only into the vornel program and vornel-sim,
// never into a shipped library: nothing in the libraries can reach it.
#pragma once

#include <any>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/failure_details.h"

namespace vornel::platform::recording {

struct Field {
  enum class Kind { Number, Text, Bool };
  std::string name;
  Kind kind = Kind::Number;
  std::int64_t number = 0;
  bool hex = false;   // a number best read in hex (codes, results, handles)
  std::string text;   // bytes as they came
  bool truth = false;
};

// One operation, or a note: op "source" (fields "name", "answered") or "mark" (a boundary the
// program set, fields "kind", "name").
struct Event {
  std::string op;
  std::vector<Field> fields;   // arguments, then results
  bool failed = false;         // the operation reported failure as the Windows call would
  std::any answer;             // the whole result as the backend gave it
  std::uint64_t times = 1;     // how often it ran at this place (the log folds repeats)

  explicit Event(std::string name) : op(std::move(name)) {}
  Event& Number(const char* name, std::int64_t value);
  Event& Hex(const char* name, std::int64_t value);
  Event& Text(const char* name, const std::string& value);
  Event& Bytes(const char* name, const std::vector<std::uint8_t>& value);
  Event& Bool(const char* name, bool value);
  Event& Failed(bool value) {
    failed = value;
    return *this;
  }

  // Same operation, fields and outcome, neither carrying a whole result (which cannot be
  // compared): the log may count the later one on the earlier one.
  bool SameAs(const Event& other) const;

  const Field* Find(const std::string& name) const;
  std::int64_t NumberOf(const std::string& name, std::int64_t otherwise = 0) const;
  std::string TextOf(const std::string& name) const;
  bool BoolOf(const std::string& name) const;
};

// What one recording gathered, in call order. A run of one operation, or of a short cycle of
// operations (a port read through a call gate is four), repeated without change is kept once,
// each event counting how often it ran: a status poll of a hundred thousand reads is a few
// events, not a hundred thousand.
class Log {
 public:
  // The longest cycle folded.
  static constexpr std::size_t kLongestCycle = 8;

  void Add(Event event);
  std::vector<Event> Events() const;
  void Clear();

 private:
  void AddLocked(Event event);
  // Whether the `length` events before `end` repeat the `length` before them.
  bool Repeats(std::size_t end, std::size_t length) const;

  mutable std::mutex m_mutex;
  std::vector<Event> m_events;
  // A cycle being repeated: the last `m_cycle` events of m_events, and the events of its next
  // round seen so far (each the same as its place in the cycle).
  std::size_t m_cycle = 0;
  std::vector<Event> m_round;
};

// Starts filing operations in `log` (null: stops). Operations run while nothing is attached
// are forwarded and forgotten.
void Attach(Log* log);
// Where Record finds what the backend can say beyond the Windows-shaped result (null: none).
void TakeDetailsFrom(FailureDetails* details);
// Files one event in the attached log, if any, with the backend's detail on it ("detail").
void Record(Event event);
// Files the event a release makes (built by `make`). Never throws: the core releases from
// destructors, and a release must not end the process because its log ran out of memory.
template <typename Make>
void RecordRelease(Make make) noexcept {
  try {
    Record(make());
  } catch (...) {
  }
}
// Files a boundary of the program's own, e.g. the start of one export call.
void Mark(const std::string& kind, const std::string& name);

}  // namespace vornel::platform::recording
