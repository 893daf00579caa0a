// The companion library reader: loads the companion by full path from the library's own
// directory or the host executable's, calls its entry "Ostrevi" once with a zeroed answer
// buffer, releases it, and takes the answer apart into five ";"-separated fields.
#include "net/identity_plugin.h"

#include <optional>
#include <vector>

#include "collector/source_note.h"
#include "platform/platform.h"
#include "platform/scoped.h"
#include "text/regexp.h"

namespace vornel {
namespace {

constexpr char kCompanionStem[] = "Ostrevi";
constexpr char kCompanionEntry[] = "Ostrevi";
constexpr char kAnswerPattern[] = "([^;]+);([^;]+);([^;]+);([^;]+);([^;]+)";
constexpr int kFieldCount = 5;

// Only full paths in the library's own directory, then the host executable's: a bare name
// would let the system search the current directory and PATH, where others may plant a copy.
std::optional<platform::Handle> LoadCompanion(platform::DynamicLibraries& libraries) {
  const std::string fileName = libraries.LibraryFileName(kCompanionStem);
  const auto libraryDirectory = libraries.LibraryDirectory();
  const auto hostDirectory = libraries.HostExecutableDirectory();
  for (const auto* directory : {&libraryDirectory, &hostDirectory}) {
    if (!*directory || (*directory)->empty()) continue;
    if (directory == &hostDirectory && hostDirectory == libraryDirectory) continue;  // tried already
    if (auto module = libraries.LoadLibraryA(**directory + fileName)) return module;
  }
  return std::nullopt;
}

// The companion's answer, empty when it is missing, lacks the entry or writes nothing.
std::string AskCompanion() {
  auto& libraries = platform::Current().libraries;
  // Freed on every way out of the call, the entry's own faults included.
  const ScopedLibrary companion(LoadCompanion(libraries));
  if (!companion) return std::string();
  const auto entry = libraries.GetProcAddress(companion.Get(), kCompanionEntry);
  if (!entry) return std::string();
  std::vector<char> buffer(kPluginAnswerSize + 1, '\0');
  libraries.CallBufferEntry(*entry, buffer.data());
  buffer[kPluginAnswerSize] = '\0';
  return std::string(buffer.data());
}

// Every ";;" becomes "; ;", scanning left to right without overlap.
std::string SeparateEmptyFields(const std::string& answer) {
  std::string separated;
  separated.reserve(answer.size() + answer.size() / 2);
  for (std::size_t i = 0; i < answer.size(); ++i) {
    separated += answer[i];
    if (answer[i] == ';' && i + 1 < answer.size() && answer[i + 1] == ';') {
      separated += " ;";
      ++i;
    }
  }
  return separated;
}

}  // namespace

int TakePluginAnswerField(const std::string& answer, std::string& text, int field) {
  if (answer.empty() || field < 1 || field > kFieldCount) return 0;
  try {
    CRegExp pattern(kAnswerPattern);
    // The pattern object sees a zero-terminated text: bytes after a zero are not the answer.
    const std::string subject = SeparateEmptyFields(std::string(answer.c_str()));
    if (!pattern.Match(subject)) return 0;
    std::string chosen = pattern.Group(static_cast<unsigned>(field));
    if (chosen == " ") chosen.clear();
    text = chosen;
    return text.empty() ? 0 : 1;
  } catch (...) {
    return 0;
  }
}

int QueryIdentityPlugin(std::string& text, int field) {
  int answered = 0;
  try {
    answered = TakePluginAnswerField(AskCompanion(), text, field);
  } catch (...) {
    answered = 0;
  }
  NoteSource("companion library", answered == 1);
  return answered;
}

}  // namespace vornel
