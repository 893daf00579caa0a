// vornel: prints every fact the library reports about this machine, one labelled line each,
// or as one JSON object with --json; and its subcommands (commands.h). The table loads the
// library the way a host does and calls the exports by name.
//
// explain and capture run the core linked into this program, behind its recording layer; the
// shipped library has no such layer and no way to be given one.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "inspect/inspect.h"
#include "inspect/mask_key.h"
#include "random_key.h"

namespace vornel_tool {

// The subcommands by name; without one, the table. A new subcommand is one line here.
struct Subcommand {
  const char* name;
  int (*run)(int argc, char** argv);
};
const Subcommand kSubcommands[] = {
    {"get", GetCommand},
    {"explain", ExplainCommand},
    {"capture", CaptureCommand},
    {"facts", FactsCommand},
    {"diff", DiffCommand},
};

int ExplainCommand(int argc, char** argv) {
  std::string output;
  for (int i = 1; i < argc; ++i) {
    Option option(argc, argv, i);
    if (IsHelp(option.Argument())) return PrintHelp();
    if (option.Is("-o") || option.Is("--output")) {
      if (!option.Value(output)) return UsageError("option '" + option.Argument() + "' requires a file name");
    } else if (option.Argument().size() > 1 && option.Argument()[0] == '-') {
      return UnrecognizedOption(option.Argument());
    } else {
      return UnexpectedArgument(option.Argument());
    }
  }
  return WriteResult(vornel::inspect::Explain(), output);
}

int CaptureCommand(int argc, char** argv) {
  vornel::inspect::CaptureOptions options;
  std::string keyFile, output;
  for (int i = 1; i < argc; ++i) {
    Option option(argc, argv, i);
    if (IsHelp(option.Argument())) return PrintHelp();
    if (option.Argument() == "--mask") {
      options.mask = true;
    } else if (option.Is("--mask-key")) {
      if (!option.Value(keyFile)) return UsageError("option '--mask-key' requires a file name");
      options.mask = true;
    } else if (option.Is("-o") || option.Is("--output")) {
      if (!option.Value(output)) return UsageError("option '" + option.Argument() + "' requires a file name");
    } else if (option.Argument().size() > 1 && option.Argument()[0] == '-') {
      return UnrecognizedOption(option.Argument());
    } else {
      return UnexpectedArgument(option.Argument());
    }
  }
  std::string error;
  if (options.mask) {
    std::vector<std::uint8_t> fresh;
    if (!vornel_tool::RandomBytes(vornel::inspect::kMaskKeySize, fresh, error)) {
      std::fprintf(stderr, "vornel: %s\n", error.c_str());
      return 1;
    }
    options.key = fresh;
    if (!keyFile.empty()) {
      const auto read = vornel::inspect::ReadKeyFile(keyFile, options.key, error);
      if (read == vornel::inspect::KeyFile::Unusable) {
        std::fprintf(stderr, "vornel: %s\n", error.c_str());
        return 2;
      }
      if (read == vornel::inspect::KeyFile::Missing && !vornel_tool::WritePrivateFile(keyFile, fresh, error)) {
        std::fprintf(stderr, "vornel: %s\n", error.c_str());
        return 1;
      }
    }
  }
  options.comment = options.mask ? "captured by vornel capture --mask: every identifier is a stand-in"
                                 : "captured by vornel capture";
  const std::string machine = vornel::inspect::Capture(options);
  if (machine.empty()) {
    std::fprintf(stderr, "vornel: the capture failed\n");
    return 1;
  }
  // To a file: one of the user's own, put in place whole, never written through a link
  // planted at the path.
  if (!output.empty() && output != "-") {
    if (!vornel_tool::ReplacePrivateFile(output, machine, error)) {
      std::fprintf(stderr, "vornel: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  return WriteResult(machine, output);
}

}  // namespace vornel_tool

int main(int argc, char** argv) {
  if (argc > 1) {
    for (const vornel_tool::Subcommand& subcommand : vornel_tool::kSubcommands) {
      if (std::strcmp(argv[1], subcommand.name) == 0) return subcommand.run(argc - 1, argv + 1);
    }
  }
  return vornel_tool::TableCommand(argc, argv);
}
