// Section views of the Windows backend, over a section this host makes itself (Wine has no
// physical-memory section): a named, pagefile-backed section holding a known pattern, opened
// through the backend by its object name. Many threads map the same offset at once; every
// view must show the pattern and unmap exactly once by its own base, and none may stay mapped.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../common/check.h"
#include "backend_checks.h"
#include "platform/platform.h"

namespace backend_host {
namespace {

namespace platform = vornel::platform;

constexpr const char* kSectionName = "vornel-backend-views";
constexpr DWORD kSectionSize = 0x20000;
constexpr std::uint64_t kViewOffset = 0x10000;
constexpr std::uint32_t kViewSize = 0x1000;
constexpr int kThreads = 8;
constexpr int kRounds = 300;

std::uint8_t PatternByte(std::uint64_t offset) { return static_cast<std::uint8_t>((offset * 7 + 3) & 0xFF); }

// The section's object name as the native calls take it: under this session's directory
// of named objects, or the global one (session 0).
std::vector<std::string> ObjectNames(const std::string& name) {
  DWORD session = 0;
  std::vector<std::string> names;
  if (::ProcessIdToSessionId(::GetCurrentProcessId(), &session) && session != 0) {
    names.push_back("\\Sessions\\" + std::to_string(session) + "\\BaseNamedObjects\\" + name);
  }
  names.push_back("\\BaseNamedObjects\\" + name);
  return names;
}

// A section of kSectionSize bytes holding the pattern; null when Windows refused it.
HANDLE MakePatternSection() {
  const HANDLE section = ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kSectionSize, kSectionName);
  if (section == nullptr) return nullptr;
  if (void* bytes = ::MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, kSectionSize)) {
    for (DWORD i = 0; i < kSectionSize; ++i) static_cast<std::uint8_t*>(bytes)[i] = PatternByte(i);
    ::UnmapViewOfFile(bytes);
  }
  return section;
}

bool ShowsPattern(const std::vector<std::uint8_t>& view) {
  if (view.size() != kViewSize) return false;
  for (std::uint32_t i = 0; i < kViewSize; ++i) {
    if (view[i] != PatternByte(kViewOffset + i)) return false;
  }
  return true;
}

// Whether a view of the pattern is still mapped at `base`.
bool StillMapped(std::uint64_t base) {
  MEMORY_BASIC_INFORMATION info{};
  const void* at = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(base));
  if (::VirtualQuery(at, &info, sizeof info) != sizeof info) return false;
  if (info.State != MEM_COMMIT || info.Type != MEM_MAPPED) return false;
  return *static_cast<const std::uint8_t*>(at) == PatternByte(kViewOffset);
}

}  // namespace

void CheckSectionViews() {
  platform::FirmwareAccess& firmware = vornel::platform::Current().firmware;
  const HANDLE made = MakePatternSection();
  if (!wine_check::Expect(made != nullptr, "a named section for the view checks is made")) return;

  platform::SectionResult section;
  for (const std::string& name : ObjectNames(kSectionName)) {
    section = firmware.ZwOpenSection(name, 4);
    if (section.status >= 0) break;
  }
  if (wine_check::Expect(section.status >= 0, "the named section opens through the backend")) {
    // One view, unmapped by an address inside it; the physical offset names no view.
    const platform::ViewResult one = firmware.ZwMapViewOfSection(section.section, kViewOffset, kViewSize);
    wine_check::Expect(one.status >= 0 && ShowsPattern(one.view), "a view shows the section's bytes at its offset");
    wine_check::Expect(firmware.ZwUnmapViewOfSection(kViewOffset) < 0, "the section offset is not a view's address");
    wine_check::Expect(firmware.ZwUnmapViewOfSection(one.base + 0x10) >= 0, "a view unmaps by an address inside it");
    wine_check::Expect(firmware.ZwUnmapViewOfSection(one.base) < 0, "a view unmaps once");

    // Threads mapping the same offset at once: each view is its own.
    std::atomic<int> wrongViews{0}, failedUnmaps{0}, failedMaps{0};
    std::mutex basesLock;
    std::set<std::uint64_t> bases;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        for (int round = 0; round < kRounds; ++round) {
          const platform::ViewResult view = firmware.ZwMapViewOfSection(section.section, kViewOffset, kViewSize);
          if (view.status < 0) {
            ++failedMaps;
            continue;
          }
          if (!ShowsPattern(view.view)) ++wrongViews;
          {
            std::lock_guard<std::mutex> lock(basesLock);
            bases.insert(view.base);
          }
          std::this_thread::yield();
          if (firmware.ZwUnmapViewOfSection(view.base) < 0) ++failedUnmaps;
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    wine_check::ExpectEqual(failedMaps.load(), 0, "threads: every view maps");
    wine_check::ExpectEqual(wrongViews.load(), 0, "threads: every view shows the section's bytes");
    wine_check::ExpectEqual(failedUnmaps.load(), 0, "threads: every view unmaps by its own base");
    int leftMapped = 0;
    for (const std::uint64_t base : bases) leftMapped += StillMapped(base) ? 1 : 0;
    wine_check::ExpectEqual(leftMapped, 0, "threads: no view stays mapped");
    firmware.CloseSection(section.section);
  }
  ::CloseHandle(made);
}

}  // namespace backend_host
