// vornel diff A B: which facts differ between two machine files from `vornel capture` or two
// outputs of `vornel --json`, and for captures which sources changed (tools/inspect/diff.h).
// Reads the two files (a pipe too, such as `<(vornel --json)`), at most
// kLargestFile bytes each. Exit status 0 when they are the same, 1 when they differ, 2 for a
// bad command line or a file that is neither.
#include "commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "inspect/diff.h"

namespace vornel_tool {
namespace {

// Far beyond any machine file or answer the programs write.
constexpr std::size_t kLargestFile = 64u << 20;

class File {
 public:
  explicit File(const char* path) : m_file(std::fopen(path, "rb")) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (m_file != nullptr) std::fclose(m_file);
  }
  std::FILE* Get() const { return m_file; }

 private:
  std::FILE* m_file;
};

bool ReadWhole(const char* path, std::string& text, std::string& error) {
  const File file(path);
  if (file.Get() == nullptr) {
    error = std::string(path) + ": cannot be opened: " + std::strerror(errno);
    return false;
  }
  char chunk[65536];
  for (;;) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.Get());
    text.append(chunk, got);
    if (text.size() > kLargestFile) {
      error = std::string(path) + ": larger than any machine file (" + std::to_string(kLargestFile) + " bytes)";
      return false;
    }
    if (got < sizeof chunk) break;
  }
  if (std::ferror(file.Get())) {
    error = std::string(path) + ": cannot be read: " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

int DiffCommand(int argc, char** argv) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (IsHelp(argument)) return PrintHelp();
    if (argument.size() > 1 && argument[0] == '-') return UnrecognizedOption(argument);
    files.push_back(argument);
  }
  if (files.size() != 2) return UsageError("diff takes two files: machine files from vornel capture or outputs of vornel --json");
  vornel::inspect::diff::Side sides[2];
  for (int i = 0; i < 2; ++i) {
    sides[i].name = files[i];
    std::string error;
    if (!ReadWhole(files[i].c_str(), sides[i].text, error)) {
      std::fprintf(stderr, "vornel diff: %s\n", error.c_str());
      return 2;
    }
  }
  const auto report = vornel::inspect::diff::Compare(sides[0], sides[1]);
  if (!report.readable) {
    std::fprintf(stderr, "vornel diff: %s\n", report.error.c_str());
    return 2;
  }
  std::fwrite(report.text.data(), 1, report.text.size(), stdout);
  if (std::fflush(stdout) != 0) return 2;
  return report.differ ? 1 : 0;
}

}  // namespace vornel_tool
