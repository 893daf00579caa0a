// What the subcommands share: the usage text (with the names `vornel get` takes), the
// wording of command-line errors, and a write that reports what it could not write.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "random_key.h"
#include "inspect/facts.h"

namespace vornel_tool {
namespace {

// Builds the help text, words the command-line errors, matches options and delivers results for
// the subcommands. The error helpers all end in UsageError, whose 2 a subcommand returns directly
// as its exit status. Help and version output go through WriteResult, so a failed write turns into
// status 1. In Option, a successful match records the spelling in m_name, and Value depends on
// that record, so Is or IsWithInlineValue has to succeed first.
std::string Usage() {
  std::string text =
      "Usage: vornel [--json[=N]] [--flags WORD] [-o FILE]\n"
      "       vornel get FACT\n"
      "       vornel explain [-o FILE]\n"
      "       vornel capture [--mask] [--mask-key FILE] [-o FILE]\n"
      "       vornel facts --write|--remove\n"
      "       vornel diff A B\n"
      "\n"
      "Prints what the Vornel library reports about this machine, one labelled line a fact.\n"
      "\n"
      "Options:\n"
      "  --json, --json=2   one JSON object (docs/json.md): every fact with its source and status\n"
      "  --json=1           the JSON of the previous release: flat keys, every value a string\n"
      "  --flags WORD       only the MAC list for the adapter-kind flag word (decimal or 0x hex)\n"
      "  -o FILE            write to FILE instead of standard output (\"-\": standard output)\n"
      "  -h, --help         this text\n"
      "  --version          the version of the program\n"
      "\n"
      "Commands:\n"
      "  get FACT           one fact, as the library answers it, for scripts (the machine code in hex)\n"
      "  explain            which source each fact came from, and why earlier ones gave none\n"
      "  capture            this machine as a machine file for vornel-sim (--mask: stand-ins for\n"
      "                     serials, MACs and addresses; --mask-key FILE keeps the key)\n"
      "  facts              --write records the firmware facts for other users, --remove removes them\n"
      "  diff A B           compares two captures or JSON outputs; exit 0 same, 1 different, 2 bad input\n"
      "\n"
      "Facts for get:\n ";
  // Starts at 1 because the text so far ends with a newline and one space, which already fills the
  // first column.
  std::size_t column = 1;
  for (const char* name : vornel::inspect::FactCommands()) {
    const std::size_t width = std::strlen(name) + 1;
    // Wraps before a name that would take the line past 78 characters, its leading space counted:
    // at column 74 a three-letter name (width 4) still fits, at 75 it moves down.
    if (column + width > 78) {
      text += "\n ";
      column = 1;
    }
    text += std::string(" ") + name;
    column += width;
  }
  return text +
         "\n\nExit status: 0 done, 1 a failure (the library, a file, a write), 2 a bad command line.\n";
}

}  // namespace

int PrintHelp() { return WriteResult(Usage(), std::string()); }

int PrintVersion() { return WriteResult("vornel " VORNEL_PROGRAM_VERSION "\n", std::string()); }

int UsageError(const std::string& message) {
  std::fprintf(stderr, "vornel: %s\nTry 'vornel --help' for more information.\n", message.c_str());
  return 2;
}

int UnrecognizedOption(const std::string& option) { return UsageError("unrecognized option '" + option + "'"); }

int InvalidValue(const std::string& option, const std::string& value) {
  return UsageError("invalid value '" + value + "' for '" + option + "'");
}

int UnexpectedArgument(const std::string& argument) { return UsageError("unexpected argument '" + argument + "'"); }

bool IsHelp(const std::string& argument) { return argument == "--help" || argument == "-h"; }

bool Option::Is(const char* name) const {
  if (m_argument == name) {
    m_name = name;
    return true;
  }
  return IsWithInlineValue(name);
}

bool Option::IsWithInlineValue(const char* name) const {
  const std::size_t length = std::strlen(name);
  // Only long names take an inline value, so "-o=x" is no match for "-o". The size test comes
  // before the index: "--json" matches "--json=2" because position 6 holds '=', while "--jsonx"
  // and plain "--json" fail.
  if (length < 3 || name[1] != '-' || m_argument.compare(0, length, name) != 0 || m_argument.size() <= length ||
      m_argument[length] != '=') {
    return false;
  }
  m_name = name;
  return true;
}

bool Option::Value(std::string& value) {
  // An argument longer than the matched name must carry "=value": for "--flags=0x1", 11 characters
  // against 7, the value starts at index 8. "--flags=" yields an empty value and still succeeds.
  if (m_argument.size() > m_name.size()) {
    value = m_argument.substr(m_name.size() + 1);
    return true;
  }
  if (m_i + 1 >= m_argc) return false;
  // m_i refers to the caller's loop index, so the increment keeps the loop from parsing the value
  // as an option. The next argument is taken even when it starts with a dash.
  value = m_argv[++m_i];
  return true;
}

int WriteResult(const std::string& text, const std::string& path) {
  const bool toStdout = path.empty() || path == "-";
  if (!toStdout) {
    // A file is put in place whole, readable by its owner only (the facts are identifiers),
    // replacing whatever was at the path, a planted symbolic link included, never writing
    // through it.
    std::string error;
    if (!ReplacePrivateFile(path, text, error)) {
      std::fprintf(stderr, "vornel: cannot open %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  std::FILE* file = stdout;
  // Cleared so that an older error is not reported as the reason for this write.
  errno = 0;
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Saved now, since the flush may overwrite errno.
  int error = errno;
  // Output may sit in the stdio buffer, so a full disk can show up only here.
  const bool flushed = std::fflush(file) == 0;
  if (written && !flushed) error = errno;
  written = written && flushed && !std::ferror(file);
  if (!written) {
    std::fprintf(stderr, "vornel: write error on standard output: %s\n",
                 error != 0 ? std::strerror(error) : "the output was cut short");
    return 1;
  }
  return 0;
}

}  // namespace vornel_tool
