// Recording of library loading, lookups, the companion's answer and where the library and the
// host executable live.
#include <cstring>

#include "platform/recording/areas.h"
#include "platform/recording/recording.h"

namespace vornel::platform::recording {
namespace {

// The companion writes into a buffer of this many bytes (and the core keeps one more, zero).
constexpr std::size_t kCompanionAnswerSize = 4000;

// Handles are logged as numbers, so the module of a GetProcAddress event can be matched to the
// LoadLibraryA or GetModuleHandleA event that gave it, and its proc to the CallEntry event that
// used it.
class RecordingLibraries : public DynamicLibraries {
 public:
  explicit RecordingLibraries(DynamicLibraries& inner) : m_inner(inner) {}

  std::optional<Handle> LoadLibraryA(const std::string& path) override {
    return Module("LoadLibraryA", path, m_inner.LoadLibraryA(path));
  }

  std::optional<Handle> GetModuleHandleA(const std::string& name) override {
    return Module("GetModuleHandleA", name, m_inner.GetModuleHandleA(name));
  }

  std::optional<Handle> GetProcAddress(Handle module, const std::string& name) override {
    const auto proc = m_inner.GetProcAddress(module, name);
    Event event("GetProcAddress");
    event.Hex("module", static_cast<std::int64_t>(module)).Text("name", name).Bool("ok", proc.has_value());
    if (proc) event.Hex("proc", static_cast<std::int64_t>(*proc));
    event.Failed(!proc);
    Record(std::move(event));
    return proc;
  }

  void FreeLibrary(Handle module) override {
    m_inner.FreeLibrary(module);
    RecordRelease([&] {
      Event event("FreeLibrary");
      event.Hex("module", static_cast<std::int64_t>(module));
      return event;
    });
  }

  void CallBufferEntry(Handle entry, char* buffer) override {
    // Runs before the event is built because the answer is read from the buffer afterwards; read
    // earlier, it would show the old contents.
    m_inner.CallBufferEntry(entry, buffer);
    Event event("CallEntry");
    event.Hex("proc", static_cast<std::int64_t>(entry));
    // The length stops at the first zero or at 4000 bytes, so an answer without a terminator is
    // not read past that size; "abc" and a zero give 3 characters. A null buffer leaves the field
    // out.
    if (buffer != nullptr) event.Text("answer", std::string(buffer, strnlen(buffer, kCompanionAnswerSize)));
    Record(std::move(event));
  }

  std::optional<std::string> LibraryDirectory() override {
    return Directory("library", m_inner.LibraryDirectory());
  }

  std::optional<std::string> HostExecutableDirectory() override {
    return Directory("host", m_inner.HostExecutableDirectory());
  }

  // Passed on unrecorded, unlike the methods above.
  std::string LibraryFileName(const std::string& stem) override { return m_inner.LibraryFileName(stem); }

 private:
  // Shared by loading a library and finding a loaded one; op keeps the two apart. An empty module
  // means failure, and then no module field is written.
  static std::optional<Handle> Module(const char* op, const std::string& name, std::optional<Handle> module) {
    Event event(op);
    event.Text("name", name).Bool("ok", module.has_value());
    if (module) event.Hex("module", static_cast<std::int64_t>(*module));
    event.Failed(!module);
    Record(std::move(event));
    return module;
  }

  // Both directory queries are filed as GetModuleFileNameA, with "library" or "host" in the module
  // field to tell them apart.
  static std::optional<std::string> Directory(const char* which, std::optional<std::string> directory) {
    Event event("GetModuleFileNameA");
    event.Text("module", which).Bool("ok", directory.has_value()).Failed(!directory);
    if (directory) event.Text("directory", *directory);
    Record(std::move(event));
    return directory;
  }

  DynamicLibraries& m_inner;
};

}  // namespace

DynamicLibraries& RecordedLibraries(DynamicLibraries& inner) {
  // Built on the first call and bound to that inner from then on; later calls get the same
  // decorator whatever they pass.
  static RecordingLibraries libraries(inner);
  return libraries;
}

}  // namespace vornel::platform::recording
