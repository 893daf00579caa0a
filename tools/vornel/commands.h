// The vornel program's subcommands and what they share: the usage text, the option errors
// every subcommand words alike, and writing a result to standard output or a file.
//
// A subcommand is a function `int Name(int argc, char** argv)` whose argv[0] is the
// subcommand's own name (argv[0] of the table is "vornel"); it returns the exit status:
// 0 done, 1 a failure on the way (the library, a file, a write), 2 a bad command line.
#pragma once

#include <string>

namespace vornel_tool {

int TableCommand(int argc, char** argv);    // vornel [--json[=N]] [--flags WORD] [-o FILE]
int GetCommand(int argc, char** argv);      // vornel get FACT
int ExplainCommand(int argc, char** argv);  // vornel explain [-o FILE]
int CaptureCommand(int argc, char** argv);  // vornel capture [--mask] [--mask-key FILE] [-o FILE]
int FactsCommand(int argc, char** argv);    // vornel facts --write|--remove
int DiffCommand(int argc, char** argv);     // vornel diff A B

// --help: the usage on standard output; 0, or 1 when it cannot be written.
int PrintHelp();
// --version: "vornel VERSION" on standard output.
int PrintVersion();

// A bad command line: "vornel: MESSAGE" and where to find the usage, on standard error; 2.
int UsageError(const std::string& message);
int UnrecognizedOption(const std::string& option);  // vornel: unrecognized option '--bogus'
int InvalidValue(const std::string& option, const std::string& value);
int UnexpectedArgument(const std::string& argument);

// One command-line option as `--name=value` or `--name value` (also `-o value`). `Take` says
// whether argv[i] is `name`, with or without an inline value; `Value` then gives the value,
// stepping over the next argument when it was not inline (false: none left).
class Option {
 public:
  Option(int argc, char** argv, int& i) : m_argc(argc), m_argv(argv), m_i(i), m_argument(argv[i]) {}
  const std::string& Argument() const { return m_argument; }
  bool Is(const char* name) const;
  bool IsWithInlineValue(const char* name) const;
  bool Value(std::string& value);

 private:
  int m_argc;
  char** m_argv;
  int& m_i;
  std::string m_argument;
  mutable std::string m_name;
};

// True for --help and -h.
bool IsHelp(const std::string& argument);

// Writes `text` to standard output (`path` empty or "-") or to the file `path`; 0, or 1 with a
// message naming what could not be written and why (a full disk, a closed pipe...).
int WriteResult(const std::string& text, const std::string& path);

}  // namespace vornel_tool
