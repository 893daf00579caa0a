// Allocation failure as a fault: this test program replaces the allocator, so that while an
// export runs the K-th allocation (counting the simulated machine's own) throws std::bad_alloc.
//
//   vornel_allocation_sweep MACHINE.json CALL...
//
// For every export named, a first run counts the allocations its calls make (N, the export
// called twice as in the platform sweep). Then for every K from 1 to N, on a freshly installed
// machine and snapshot:
//   - the calls run with allocation K failing: none may crash or write past its buffer, each
//     answers a text it can give (its usual answer, an empty text, the placeholder, or a
//     shorter list; never bytes that are not a whole answer), each leaves its buffer as the
//     transfer rule says (a text export clears the whole buffer, so the text is terminated;
//     DLL_VN_GetHardware writes nothing past the lengths it returns), and nothing stays
//     acquired;
//   - the export runs again without a fault and answers exactly as in the first run, so a
//     failure leaves nothing behind in the process that changes a later answer.
// Prints one line an export and the number of allocations failed; exit 1 on any problem.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "calls.h"
#include "collector/placeholder.h"
#include "platform/sim/sim.h"
#include "wmi/wmi_snapshot.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<std::uint64_t> g_allocations{0};
std::atomic<std::uint64_t> g_failAt{0};

void* Allocate(std::size_t size) {
  if (g_counting.load(std::memory_order_relaxed)) {
    const std::uint64_t number = g_allocations.fetch_add(1, std::memory_order_relaxed) + 1;
    if (number == g_failAt.load(std::memory_order_relaxed)) return nullptr;
  }
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using vornel::simtool::Call;

constexpr std::size_t kGuard = 16;
constexpr int kCallsPerRun = 2;

struct Answer {
  std::vector<std::string> texts;  // one a buffer
  bool guardsIntact = true;
  bool transferRuleKept = true;
  bool operator==(const Answer& other) const {
    return texts == other.texts && guardsIntact == other.guardsIntact && transferRuleKept == other.transferRuleKept;
  }
};

// One buffer of `size` bytes of 0xCC and a guard; the text is what the length says was written.
struct Buffer {
  explicit Buffer(std::int32_t size) : bytes(static_cast<std::size_t>(size) + kGuard, static_cast<char>(0xCC)), size(size) {}
  std::string Text(std::int32_t length) const {
    if (length < 0) return "<negative length>";
    return std::string(bytes.data(), static_cast<std::size_t>(length < size ? length : size));
  }
  bool Intact() const { return All(static_cast<std::size_t>(size), bytes.size(), static_cast<char>(0xCC)); }
  // The transfer rule of a text export given a buffer larger than nothing: every byte after
  // the text, up to the size, is zero (so a text shorter than the buffer is terminated).
  bool ClearedAfter(std::int32_t length) const {
    if (length < 0) return false;
    return All(static_cast<std::size_t>(length < size ? length : size), static_cast<std::size_t>(size), 0);
  }
  // The rule of DLL_VN_GetHardware: nothing written after the bytes its length counts.
  bool UntouchedAfter(std::int32_t length) const {
    if (length < 0 || length > size) return false;
    return All(static_cast<std::size_t>(length), static_cast<std::size_t>(size), static_cast<char>(0xCC));
  }
  bool All(std::size_t from, std::size_t to, char value) const {
    for (std::size_t i = from; i < to; ++i) {
      if (bytes[i] != value) return false;
    }
    return true;
  }
  std::vector<char> bytes;
  std::int32_t size;
};

Answer RunOnce(const Call& call) {
  Answer answer;
  if (call.entry->hardware != nullptr) {
    Buffer buffers[3] = {Buffer(vornel::simtool::kHardwareBufferSize), Buffer(vornel::simtool::kHardwareBufferSize),
                         Buffer(vornel::simtool::kHardwareBufferSize)};
    g_counting = true;
    const HardwareTextLengths lengths =
        call.entry->hardware(buffers[0].bytes.data(), buffers[1].bytes.data(), buffers[2].bytes.data());
    g_counting = false;
    answer.texts = {buffers[0].Text(lengths.summaryLength), buffers[1].Text(lengths.hddLength),
                    buffers[2].Text(lengths.macLength)};
    for (const Buffer& b : buffers) answer.guardsIntact = answer.guardsIntact && b.Intact();
    answer.transferRuleKept = buffers[0].UntouchedAfter(lengths.summaryLength) &&
                              buffers[1].UntouchedAfter(lengths.hddLength) && buffers[2].UntouchedAfter(lengths.macLength);
    return answer;
  }
  Buffer buffer(call.size);
  g_counting = true;
  const std::int32_t length = call.entry->mac != nullptr ? call.entry->mac(buffer.bytes.data(), call.size, call.flags)
                                                         : call.entry->text(buffer.bytes.data(), call.size);
  g_counting = false;
  answer.texts = {buffer.Text(length)};
  answer.guardsIntact = buffer.Intact();
  answer.transferRuleKept = call.size <= 0 || buffer.ClearedAfter(length);
  return answer;
}

std::vector<Answer> RunCalls(const vornel::sim::Machine& machine, const Call& call, std::uint64_t failOperation = 0) {
  vornel::sim::Install(machine);
  vornel::sim::FailOperation(failOperation);
  vornel::WmiResetSnapshot();
  std::vector<Answer> answers;
  for (int i = 0; i < kCallsPerRun; ++i) answers.push_back(RunOnce(call));
  return answers;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper-case hex: a GUID is new on every call.
bool IsGuidText(const std::string& text) {
  static const char kForm[] = "{hhhhhhhh-hhhh-hhhh-hhhh-hhhhhhhhhhhh}";
  if (text.size() != sizeof kForm - 1) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (kForm[i] == 'h' ? !hex : c != kForm[i]) return false;
  }
  return true;
}

// The answers an export may give when a step of it runs out of memory: its usual answer,
// nothing, the placeholder, a fixed default of an unreadable fact ("00000000" for the disk
// serial, thirty "0" digits for the BIOS serial), or what it answers when one of its sources
// fails (the `alternatives`, gathered by failing each platform operation in turn: running
// out of memory in a source is that source failing).
bool Acceptable(const std::string& text, const std::string& usual, const std::set<std::string>& alternatives) {
  if (text == usual || text.empty() || text == vornel::LimitsOfAuthority) return true;
  if (text == "00000000" || text == std::string(30, '0')) return true;
  if (IsGuidText(usual)) return IsGuidText(text);
  return alternatives.count(text) != 0;
}

// The six pieces of a hardware summary ("BIOS:..,HDD:..,MAC:..,PI:..,VOL:..,VOLNAME:.."), or
// nothing when `text` is not one.
std::vector<std::string> SummaryPieces(const std::string& text) {
  static const char* const kLabels[] = {"BIOS:", ",HDD:", ",MAC:", ",PI:", ",VOL:", ",VOLNAME:"};
  std::vector<std::string> pieces;
  std::size_t at = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    const std::string label = kLabels[i];
    if (text.compare(at, label.size(), label) != 0) return {};
    at += label.size();
    const std::size_t end = i + 1 < 6 ? text.find(kLabels[i + 1], at) : text.size();
    if (end == std::string::npos) return {};
    pieces.push_back(text.substr(at, end - at));
    at = end;
  }
  return pieces;
}

// A summary is taken piece by piece: each piece falls back on its own when its source runs
// out of memory, to its placeholder or to what it gives when a source fails. The BIOS piece
// is a digest: of the placeholder when the serial could not be read.
bool AcceptableSummary(const std::string& text, const std::string& usual, const std::set<std::string>& alternatives) {
  const std::vector<std::string> got = SummaryPieces(text), expected = SummaryPieces(usual);
  if (got.size() != 6 || expected.size() != 6) return false;
  static const std::string kPlaceholderDigest = "E2DC3D7DE9FCBF45A1BE3676FC943081";  // MD5 of LimitsOfAuthority
  for (std::size_t i = 0; i < 6; ++i) {
    if (got[i] == expected[i] || got[i] == vornel::LimitsOfAuthority || (i == 0 && got[i] == kPlaceholderDigest)) continue;
    bool seen = false;
    for (const std::string& alternative : alternatives) {
      const std::vector<std::string> pieces = SummaryPieces(alternative);
      seen = seen || (pieces.size() == 6 && pieces[i] == got[i]);
    }
    if (!seen) return false;
  }
  return true;
}

std::string Printable(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
      out += hex;
    }
  }
  return out;
}

// Sweeps one export; the number of allocations failed, problems appended to `problems`.
std::uint64_t Sweep(const vornel::sim::Machine& machine, const Call& call, std::vector<std::string>& problems) {
  g_failAt = 0;
  g_allocations = 0;
  std::uint64_t operations = 0;
  vornel::sim::Install(machine, [&](const std::string&) { ++operations; });
  vornel::WmiResetSnapshot();
  for (int i = 0; i < kCallsPerRun; ++i) RunOnce(call);
  g_allocations = 0;
  const std::vector<Answer> usual = RunCalls(machine, call);
  const std::uint64_t count = g_allocations.load();
  const std::string name = call.entry->name;
  std::set<std::string> alternatives;
  for (std::uint64_t k = 1; k <= operations; ++k) {
    for (const Answer& answer : RunCalls(machine, call, k)) alternatives.insert(answer.texts.begin(), answer.texts.end());
  }
  for (std::uint64_t k = 1; k <= count; ++k) {
    g_failAt = k;
    g_allocations = 0;
    const std::vector<Answer> faulted = RunCalls(machine, call);
    g_failAt = 0;
    const vornel::sim::Balance balance = vornel::sim::CountBalance();
    const std::string where = name + " with allocation " + std::to_string(k) + " failing: ";
    if (!balance.Zero()) problems.push_back(where + "the balance is not zero");
    for (std::size_t c = 0; c < faulted.size(); ++c) {
      if (!faulted[c].guardsIntact) problems.push_back(where + "a guard byte changed");
      if (!faulted[c].transferRuleKept) {
        problems.push_back(where + "call " + std::to_string(c + 1) + " left its buffer against the transfer rule");
      }
      for (std::size_t t = 0; t < faulted[c].texts.size(); ++t) {
        const std::string& text = faulted[c].texts[t];
        const std::string& expected = usual[c].texts[t];
        // A machine code is the digest of the first identifying fact that answers: when one runs
        // out of memory, a later one answers, so any digest of at most 16 bytes may come back.
        const bool machineCode = name == "DLL_VN_GetMachineCode" && text.size() <= 16;
        if (!machineCode && !Acceptable(text, expected, alternatives) && !AcceptableSummary(text, expected, alternatives)) {
          problems.push_back(where + "call " + std::to_string(c + 1) + " answered \"" + Printable(text) +
                             "\", usually \"" + Printable(expected) + "\"");
        }
      }
    }
    vornel::sim::Install(machine);
    vornel::WmiResetSnapshot();
    const Answer after = RunOnce(call);
    if (!(after == usual[0]) && !IsGuidText(usual[0].texts[0])) {
      problems.push_back(where + "the calls answer differently afterwards");
    }
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: vornel_allocation_sweep MACHINE.json CALL...\n");
    return 2;
  }
  vornel::sim::MachineResult loaded = vornel::sim::LoadMachineFile(argv[1]);
  if (!loaded.machine) {
    std::fprintf(stderr, "%s\n", loaded.error.c_str());
    return 2;
  }
  std::vector<std::string> problems;
  std::uint64_t total = 0;
  for (int i = 2; i < argc; ++i) {
    std::string error;
    const auto call = vornel::simtool::ParseCall(argv[i], error);
    if (!call) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
    const std::size_t before = problems.size();
    const std::uint64_t count = Sweep(*loaded.machine, *call, problems);
    total += count;
    std::printf("%-22s %6llu allocations failed, %zu problems\n", argv[i], static_cast<unsigned long long>(count),
                problems.size() - before);
  }
  std::printf("swept %llu allocation failures\n", static_cast<unsigned long long>(total));
  for (std::size_t i = 0; i < problems.size() && i < 40; ++i) std::fprintf(stderr, "FAIL %s\n", problems[i].c_str());
  if (problems.size() > 40) std::fprintf(stderr, "... and %zu more\n", problems.size() - 40);
  vornel::sim::InstallDefault();
  return problems.empty() ? 0 : 1;
}
