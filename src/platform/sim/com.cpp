// COM of the simulated machine: per-thread apartments entered and left as Windows counts
// them, and GUID creation (listed values, a forced failure, or fresh random version-4 GUIDs).
#include <cstdio>

#include "platform/sim/backend.h"
#include "platform/sim/sim_state.h"

namespace vornel::sim::detail {
namespace {

constexpr platform::HResult kRpcEChangedMode = static_cast<platform::HResult>(0x80010106u);

std::string GuidText(const platform::Guid& g) {
  char text[48];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.data1, g.data2, g.data3,
                g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return text;
}

// S_OK for a first entry, S_FALSE for another entry of the same model, RPC_E_CHANGED_MODE
// when the thread lives in the other model (and nothing is entered).
platform::HResult EnterApartment(ThreadState& t, std::uint32_t coinit) {
  const ComModel wanted = (coinit & platform::kCoinitApartmentThreaded) != 0 ? ComModel::Sta : ComModel::Mta;
  if (t.model == ComModel::None) {
    t.model = wanted;
    ++t.libraryCount;
    return platform::kSOk;
  }
  if (t.model == wanted) {
    ++t.libraryCount;
    return platform::kSFalse;
  }
  return kRpcEChangedMode;
}

class SimCom : public platform::Com {
 public:
  platform::HResult CoInitialize() override { return Enter("CoInitialize", platform::kCoinitApartmentThreaded, false); }
  platform::HResult CoInitializeEx(std::uint32_t coinit) override { return Enter("CoInitializeEx", coinit, true); }

  void CoUninitialize() noexcept override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.BeginInfallible();
    // A thread not yet seen has entered nothing; looking it up must not allocate here.
    const auto found = s.threads.find(std::this_thread::get_id());
    ThreadState* t = found == s.threads.end() ? nullptr : &found->second;
    bool unbalanced = false;
    if (t != nullptr && t->libraryCount > 0) {
      --t->libraryCount;
    } else {
      // Nothing the library entered is left: this call takes away the host's own entry, or
      // does nothing at all, and either way is a fault of the caller.
      unbalanced = true;
      if (t != nullptr && t->hostCount > 0) --t->hostCount;
    }
    if (t != nullptr && t->libraryCount + t->hostCount == 0) t->model = ComModel::None;
    s.Released(Held::Com, !unbalanced);
    TraceLine line("CoUninitialize");
    line.Number("hr", 0);
    if (unbalanced) line.Bool("unbalanced", true);
    s.Emit(line);
  }

  platform::GuidResult CoCreateGuid() override {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    const bool injected = s.BeginOperation();
    platform::GuidResult result;
    if (injected) {
      result.hr = platform::kEFail;
    } else if (s.machine.guidFails) {
      result.hr = *s.machine.guidFails;
    } else if (s.guidsHandedOut < s.machine.guidValues.size()) {
      result.hr = platform::kSOk;
      result.guid = s.machine.guidValues[s.guidsHandedOut++];
    } else {
      result.hr = platform::kSOk;
      const std::uint64_t high = s.random();
      const std::uint64_t low = s.random();
      platform::Guid& g = result.guid;
      g.data1 = static_cast<std::uint32_t>(high >> 32);
      g.data2 = static_cast<std::uint16_t>(high >> 16);
      g.data3 = static_cast<std::uint16_t>((high & 0x0FFF) | 0x4000);  // version 4
      for (int i = 0; i < 8; ++i) g.data4[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(low >> (8 * i));
      g.data4[0] = static_cast<std::uint8_t>((g.data4[0] & 0x3F) | 0x80);  // variant 1
    }
    TraceLine line("CoCreateGuid");
    line.Number("hr", result.hr);
    if (result.hr == platform::kSOk) line.Text("guid", GuidText(result.guid));
    s.Emit(line);
    return result;
  }

 private:
  static platform::HResult Enter(const char* op, std::uint32_t coinit, bool traceModel) {
    State& s = TheState();
    std::lock_guard<std::mutex> lock(s.mutex);
    const bool injected = s.BeginOperation();
    const platform::HResult hr = injected ? platform::kEFail : EnterApartment(s.ThisThread(), coinit);
    TraceLine line(op);
    if (traceModel) line.Number("coinit", coinit);
    line.Number("hr", hr);
    s.Emit(line);
    if (hr >= 0) s.Acquired(Held::Com);
    return hr;
  }
};

}  // namespace

platform::Com& ComArea() {
  static SimCom com;
  return com;
}

}  // namespace vornel::sim::detail
