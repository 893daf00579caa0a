// `vornel get FACT`: one fact as the library answers it, on one line, for scripts. The machine
// code (raw digest bytes) is written in hexadecimal, the others byte for byte.
#include <cstdio>

#include "commands.h"
#include "inspect/facts.h"
#include "library_loader.h"

namespace vornel_tool {

int GetCommand(int argc, char** argv) {
  std::string fact;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (IsHelp(argument)) return PrintHelp();
    if (argument.size() > 1 && argument[0] == '-') return UnrecognizedOption(argument);
    if (!fact.empty()) return UnexpectedArgument(argument);
    fact = argument;
  }
  if (fact.empty()) return UsageError("get needs the name of a fact");
  bool known = false;
  for (const char* name : vornel::inspect::FactCommands()) known = known || fact == name;
  if (!known) return UsageError("unknown fact '" + fact + "' (vornel --help lists the facts)");

  VornelLibrary library;
  std::string error;
  if (!library.Load(error)) {
    std::fprintf(stderr, "vornel: cannot load %s: %s\n", VornelLibrary::FileName(), error.c_str());
    return 1;
  }
  vornel::inspect::FactReading reading{};
  if (!vornel::inspect::ReadFact([&](const char* name) { return library.Find(name); }, fact, reading, error)) {
    std::fprintf(stderr, "vornel: %s\n", error.c_str());
    return 1;
  }
  return WriteResult((reading.hex ? vornel::inspect::HexText(reading.value) : reading.value) + "\n", std::string());
}

}  // namespace vornel_tool
