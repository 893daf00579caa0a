// The recording log folds repeated operations: a run of one event, or of a short cycle of
// events, is kept once with how often each ran; everything else stays as it came, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/recording/recording.h"

namespace {

using vornel::platform::recording::Event;
using vornel::platform::recording::Log;

// One letter an event: "P" a port read of 0xFF, "p" a port read of 0x00, "W" a descriptor
// write, "F" a free-descriptor search, "S" a source note, "A" an event carrying a whole result.
Event Letter(char c) {
  switch (c) {
    case 'P': return std::move(Event("PortIn").Hex("port", 0x1F7).Hex("value", 0xFF));
    case 'p': return std::move(Event("PortIn").Hex("port", 0x1F7).Hex("value", 0x00));
    case 'W': return std::move(Event("DescriptorWrite").Number("index", 5));
    case 'F': return std::move(Event("FindFreeDescriptor").Number("index", 5));
    case 'S': return std::move(Event("source").Text("name", "IDE ports identify").Bool("answered", false));
    default: {
      Event event("GetAdaptersInfo");
      event.answer = 1;
      return event;
    }
  }
}

// The log as letters, each followed by its count when it ran more than once: "P3W".
std::string Folded(const std::string& sequence) {
  Log log;
  for (const char c : sequence) log.Add(Letter(c));
  std::string out;
  for (const Event& event : log.Events()) {
    const char letter = event.op == "PortIn" ? (event.NumberOf("value") == 0xFF ? 'P' : 'p')
                        : event.op == "DescriptorWrite"    ? 'W'
                        : event.op == "FindFreeDescriptor" ? 'F'
                        : event.op == "source"             ? 'S'
                                                           : 'A';
    out += letter;
    if (event.times != 1) out += std::to_string(event.times);
  }
  return out;
}

TEST(RecordingLog, FoldsRepeatsAndKeepsEverythingElse) {
  struct Case {
    const char* sequence;
    const char* folded;
  } const cases[] = {
      {"PWF", "PWF"},
      {"PPP", "P3"},
      {"PPPp", "P3p"},
      {"PpPp", "P2p2"},                // a cycle of two
      {"FWPWFWPWFWPW", "F3W3P3W3"},    // a port read through a call gate, three times
      {"FWPWFWPWF", "F2W2P2W2F"},      // a round begun and not finished is kept as it came
      {"FWPWFWPWFWpW", "F2W2P2W2FWpW"},  // a round that differs ends the cycle
      {"PPSPP", "P2SP2"},              // notes are never folded, nor a cycle across them
      {"SS", "SS"},
      {"AA", "AA"},                    // whole results cannot be compared
      {"PPWWPPWW", "P4W4"},            // a cycle of runs counts every event
  };
  for (const Case& c : cases) EXPECT_EQ(Folded(c.sequence), c.folded) << c.sequence;
}

TEST(RecordingLog, AStatusPollOfAHundredThousandReadsIsAFewEvents) {
  Log log;
  for (int read = 0; read < 100000; ++read) {
    for (const char c : std::string("FWPW")) log.Add(Letter(c));
  }
  log.Add(Letter('S'));
  const std::vector<Event> events = log.Events();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[2].op, "PortIn");
  EXPECT_EQ(events[2].times, 100000u);
  EXPECT_EQ(events[1].times, 100000u);
  EXPECT_EQ(events[4].op, "source");
}

}  // namespace
