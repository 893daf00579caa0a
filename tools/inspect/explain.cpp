// The explanation of every fact, from one recording of all of them in table order (the WMI
// snapshot loads once, as in a host process). The calls between two of the core's source notes
// belong to the later source; a source that did not answer is explained by its first failing
// call, or, when every call succeeded, by what it was given.
#include <cstdio>
#include <map>

#include "inspect/explain_text.h"
#include "inspect/facts.h"
#include "inspect/inspect.h"
#include "platform/recording/recording.h"

namespace vornel::inspect {
namespace {

using platform::recording::Event;

struct FactEvents {
  const FactReading* fact = nullptr;
  std::vector<const Event*> events;
};

void ExplainFact(const FactReading& fact, const std::vector<const Event*>& events, CallNames& names, std::string& out) {
  const std::string value = fact.hex ? HexText(fact.value) : fact.value;
  out += std::string(fact.label) + " (" + fact.name + "): " + QuoteAnswer(value) + "\n";
  std::vector<const Event*> group;
  int number = 0;
  bool anySource = false;
  for (const Event* event : events) {
    names.Follow(*event);
    // The platform-family test every export makes first, and the code page's lead-byte test of
    // text handling, belong to no source.
    if ((event->op == "GetVersionExA" && !event->failed) || event->op == "IsDBCSLeadByte") continue;
    if (event->op != "source") {
      group.push_back(event);
      continue;
    }
    anySource = true;
    ++number;
    const bool answered = event->BoolOf("answered");
    out += "  " + std::to_string(number) + ". " + event->TextOf("name") + ": ";
    out += answered ? "answered" + AnswerNote(event->TextOf("name"), group, names)
                    : "no answer: " + WhyNoAnswer(event->TextOf("name"), group, names);
    out += "\n";
    group.clear();
  }
  if (!group.empty()) {
    std::uint64_t calls = 0, failed = 0;
    for (const Event* event : group) {
      calls += event->times;
      failed += event->failed ? event->times : 0;
    }
    out += std::string("  ") + (anySource ? "then " : "") + std::to_string(calls) + " platform calls outside a source";
    if (failed != 0) out += ", " + std::to_string(failed) + " failed; the last: " + WhyNoAnswer(std::string(), group, names);
    out += "\n";
  }
}

}  // namespace

std::string Explain() {
  platform::recording::Log log;
  platform::recording::Attach(&log);
  std::vector<FactReading> facts;
  std::string error;
  const bool read = ReadFacts(LinkedExport, facts, error, Reading::Once, [](const FactReading& fact) {
    platform::recording::Mark("fact", fact.key);
  });
  platform::recording::Attach(nullptr);
  if (!read) return "explain: " + error + "\n";

  const std::vector<Event> events = log.Events();
  std::map<std::string, std::vector<const Event*>> byFact;
  std::string current;
  for (const Event& event : events) {
    if (event.op == "mark") {
      current = event.TextOf("name");
      continue;
    }
    byFact[current].push_back(&event);
  }
  CallNames names;
  std::string out;
  for (const FactReading& fact : facts) ExplainFact(fact, byFact[fact.key], names, out);
  return out;
}

}  // namespace vornel::inspect
