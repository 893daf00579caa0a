// Many host threads asking at once while the snapshot is unloaded and the first connection
// attempts fail: one load at a time, exactly one successful load, and every answer either
// the one of an unloaded snapshot or the one of the loaded snapshot, never going back. Built
// under ThreadSanitizer (VORNEL_TSAN) this also shows the loaded flag, the slots and the
// connection record are touched without a race.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <thread>

#include "vornel/vornel.h"
#include "wmi/wmi_getters.h"
#include "wmi_sim_test_support.h"

namespace vornel {
namespace {

using namespace wmi_test;

using TextExport = int32_t(VORNEL_CALL*)(char*, int32_t);
const std::array<TextExport, 4> kExports = {DLL_VN_GetCPUSerial, DLL_VN_GetCpuBrand, DLL_VN_GetBiosDate,
                                            DLL_VN_GetComputerName};
using Answers = std::array<std::string, 4>;

// The native sources answer differently from WMI, so every answer tells which one it came from.
const char kNativeSources[] =
    R"(,"computerName":"NATIVE-HOST","processors":4,"cpuBrand":"Native CPU 2.0GHz",)"
    R"("cpuid":{"0x1":["0x000306C3",0,0,"0xBFEBFBFF"],"0x3":[0,0,0,0]},)"
    R"("registry":{"HARDWARE\\DESCRIPTION\\System":{"SystemBiosDate":{"sz":"01/15/19"}}})";

std::string AllAnswers() {
  std::string answers;
  for (const std::string& answer : FullAnswers()) answers += (answers.empty() ? "" : ",") + answer;
  return answers;
}

std::string Machine(const std::string& wmiHead) {
  return "{\"wmi\":{" + wmiHead + ",\"queries\":{" + AllAnswers() + "}}" + kNativeSources + "}";
}

std::string Ask(TextExport call) {
  char buffer[256];
  const int32_t length = call(buffer, sizeof buffer);
  return std::string(buffer, static_cast<std::size_t>(std::max<int32_t>(0, std::min<int32_t>(length, 255))));
}

Answers AskAll() {
  Answers answers;
  for (std::size_t i = 0; i < kExports.size(); ++i) answers[i] = Ask(kExports[i]);
  return answers;
}

Answers SingleThreadedAnswers(const std::string& wmiHead) {
  TracedMachine machine(Machine(wmiHead));
  return AskAll();
}

TEST(WmiStressTest, ConcurrentFirstRequestsLoadExactlyOnce) {
  const Answers unloaded = SingleThreadedAnswers("\"connect\":\"ConnectServer\"");
  const Answers loaded = SingleThreadedAnswers("\"connect\":\"ok\"");
  for (std::size_t i = 0; i < kExports.size(); ++i) ASSERT_NE(unloaded[i], loaded[i]) << i;
  EXPECT_EQ(loaded[0], "BFEBFBFF000906EA");
  EXPECT_EQ(loaded[1], "Example CPU 3.0GHz");
  EXPECT_EQ(loaded[2], "20190522");
  EXPECT_EQ(loaded[3], "WMI-HOST");

  // A few whole runs, each in a process state as at library load: whether a weak ordering
  // shows up as a race depends on where the threads are when the load ends.
  constexpr int kRuns = 4;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    constexpr int kFailuresFirst = 3;
    TracedMachine machine(Machine("\"connect\":\"ok\",\"connectFailuresFirst\":" + std::to_string(kFailuresFirst)));

    constexpr int kThreads = 16;
    constexpr int kRounds = 150;
    std::mutex startLock;
    std::condition_variable startSignal;
    bool started = false;
    std::vector<std::vector<std::string>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        {
          std::unique_lock<std::mutex> lock(startLock);
          startSignal.wait(lock, [&] { return started; });
        }
        for (int round = 0; round < kRounds; ++round) {
          if (t % 2 == 1) {
            // The getters alone touch nothing of the machine once the snapshot is loaded, so
            // only the snapshot's own ordering lets these threads see the slots whole.
            std::string text = "unloaded";
            const std::int32_t result = WmiGetProcessorId(text);
            seen[static_cast<std::size_t>(t)].push_back(std::string("g:") + (result == 0 ? text : "unloaded"));
            // Work of its own between requests, so that the load often ends while this thread
            // is not waiting for it.
            for (volatile int spin = 0; spin < 2000; spin = spin + 1) {
            }
            continue;
          }
          // Each thread starts at a different export, so first requests of all kinds race.
          for (std::size_t k = 0; k < kExports.size(); ++k) {
            const std::size_t i = (k + static_cast<std::size_t>(t)) % kExports.size();
            seen[static_cast<std::size_t>(t)].push_back(std::to_string(i) + ":" + Ask(kExports[i]));
          }
        }
      });
    }
    {
      const std::lock_guard<std::mutex> lock(startLock);
      started = true;
    }
    startSignal.notify_all();
    for (std::thread& thread : threads) thread.join();

    for (int t = 0; t < kThreads; ++t) {
      SCOPED_TRACE("thread " + std::to_string(t));
      bool sawLoaded = false;
      int wrong = 0, backwards = 0;
      for (const std::string& entry : seen[static_cast<std::size_t>(t)]) {
        const bool getter = entry[0] == 'g';
        const std::size_t i = getter ? 0 : static_cast<std::size_t>(entry[0] - '0');
        const std::string answer = entry.substr(2);
        if (answer == loaded[i]) {
          sawLoaded = true;
        } else if (getter ? answer == "unloaded" : answer == unloaded[i]) {
          if (sawLoaded) ++backwards;
        } else {
          ++wrong;
        }
      }
      EXPECT_EQ(wrong, 0);
      EXPECT_EQ(backwards, 0);
      EXPECT_TRUE(sawLoaded);
    }
    EXPECT_EQ(machine.Count("ConnectServer"), kFailuresFirst + 1);
    EXPECT_EQ(machine.Count("ConnectServer", "\"hr\":0"), 1);
    EXPECT_EQ(machine.Count("ExecQuery", kAdapterQuery), 1);
    EXPECT_EQ(machine.Count("ExecQuery"), 7);
    EXPECT_EQ(machine.Count("CoInitializeEx"), kFailuresFirst + 1);
    EXPECT_EQ(machine.Count("CoUninitialize"), kFailuresFirst + 1);
    const sim::OpenResources open = sim::CountOpenResources();
    EXPECT_EQ(open.wmiInterfaces, 0);
    EXPECT_EQ(open.comEntries, 0);
    EXPECT_EQ(open.comUnbalanced, 0);
    // And afterwards, every thread sees exactly the single-threaded answers.
    EXPECT_EQ(AskAll(), loaded);
  }
}

}  // namespace
}  // namespace vornel
