// The Linux backend's kernel services, COM and dynamic libraries: the computer name Wine
// derives from the host name, the built-in "kernel32.dll", loading only by path, and
// version-4 GUIDs.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <climits>
#include <cstring>
#include <set>

#include "backend_test_support.h"
#include "platform/linux/kernel.h"
#include "platform/platform.h"

namespace vornel {
namespace {

using platform::linux_backend::ComputerNameFromHostName;

// Spelled as a full path because a bare file name is refused. The same file first stands for a
// library that exists but is not loaded, then for one loaded and released.
const std::string kCompanion = test::kTestFiles + "/companion/libOstrevi.so";

// The rows fix the rule: keep what precedes the first dot, turn it to upper case and cut it at 15
// characters. "sixteen-chars-16.lan" loses ".lan", which leaves 16 characters, so the final 6 goes
// too. A name that starts with a dot has nothing left.
TEST(LinuxKernel, ComputerNameFromHostName) {
  const struct {
    const char* host;
    const char* name;
  } cases[] = {
      {"host01", "HOST01"},
      {"a.b.c", "A"},
      {"abcdefghijklmnopqrst", "ABCDEFGHIJKLMNO"},  // 20 characters cut to 15
      {"build-07.example.org", "BUILD-07"},
      {"exactly15chars1", "EXACTLY15CHARS1"},
      {"sixteen-chars-16.lan", "SIXTEEN-CHARS-1"},
      {"MixedCase", "MIXEDCASE"},
      {".leading-dot", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ComputerNameFromHostName(c.host), c.name) << c.host;
}

TEST(LinuxKernel, ComputerNameMustFitWithItsTerminator) {
  // gethostname is told of one byte less than the array holds, so the last zero stays and the
  // string is terminated even when the name fills the length given.
  char host[HOST_NAME_MAX + 1] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  const std::string expected = ComputerNameFromHostName(host);
  // An empty name would make `size` 0, and the check one below the needed size would then repeat
  // the check for 0.
  ASSERT_FALSE(expected.empty());
  auto& kernel = platform::Current().kernel;
  const auto size = static_cast<std::uint32_t>(expected.size());
  // The size counts the terminator: 16 holds the longest name, 15 characters and its NUL. For
  // "HOST01" a size of 7 succeeds while 6 gives no value instead of a cut name.
  EXPECT_EQ(kernel.GetComputerNameA(16), expected);
  EXPECT_EQ(kernel.GetComputerNameA(size + 1), expected);
  EXPECT_FALSE(kernel.GetComputerNameA(size).has_value());
  EXPECT_FALSE(kernel.GetComputerNameA(0).has_value());
}

TEST(LinuxKernel, NtFamilyAndSystemFacts) {
  auto& kernel = platform::Current().kernel;
  const auto version = kernel.GetVersionExA();
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(version->platformId, 2u);
  EXPECT_EQ(kernel.GetSystemInfo().numberOfProcessors, static_cast<std::uint32_t>(sysconf(_SC_NPROCESSORS_ONLN)));
  EXPECT_EQ(kernel.GetNativeSystemInfo().pageSize, static_cast<std::uint32_t>(sysconf(_SC_PAGESIZE)));
  EXPECT_EQ(kernel.GetCurrentProcessId(), static_cast<std::uint32_t>(getpid()));
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would never
  // end.
  for (int byte = 0; byte < 256; ++byte) EXPECT_FALSE(kernel.IsDBCSLeadByte(static_cast<std::uint8_t>(byte)));
}

#if defined(__x86_64__) || defined(__i386__)
TEST(LinuxProcessor, CpuidGivesTheRawRegistersOfEveryLeafAsked) {
  // Some leaves name the processor running the thread (its APIC ID): stay on one.
  cpu_set_t before, one;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  CPU_ZERO(&one);
  // The thread may move between this call and the pinning, which does no harm: what matters is
  // that the expected and the actual registers come from one processor.
  CPU_SET(sched_getcpu(), &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  unsigned int maxBasic = 0, maxExtended = 0, b = 0, c = 0, d = 0;
  // Leaves 0 and 0x80000000 return the highest basic and extended leaf in eax; b, c and d only
  // take the other registers. The macro runs the instruction unconditionally, whereas __get_cpuid
  // refuses leaves past the highest, which are wanted here.
  __cpuid_count(0, 0, maxBasic, b, c, d);
  __cpuid_count(0x80000000u, 0, maxExtended, b, c, d);
  // Leaf 3 and the leaves past the highest are executed too, never answered with zeros.
  for (const std::uint32_t leaf :
       {0u, 1u, 3u, maxBasic + 1, 0x80000000u, 0x80000002u, 0x80000003u, 0x80000004u, maxExtended + 1}) {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid_count(leaf, 0, eax, ebx, ecx, edx);
    const auto regs = platform::Current().processor.Cpuid(leaf);
    EXPECT_EQ(regs.eax, eax) << std::hex << leaf;
    EXPECT_EQ(regs.ebx, ebx) << std::hex << leaf;
    EXPECT_EQ(regs.ecx, ecx) << std::hex << leaf;
    EXPECT_EQ(regs.edx, edx) << std::hex << leaf;
  }
  // The tests share this thread, so the pinning would otherwise carry over to the ones that run
  // later.
  sched_setaffinity(0, sizeof before, &before);
}
#endif

TEST(LinuxLibraries, Kernel32IsTheBackendItself) {
  auto& libraries = platform::Current().libraries;
  // The module name matches in any of these cases and with or without ".dll", unlike the entry
  // names looked up in it.
  for (const char* name : {"kernel32.dll", "KERNEL32.DLL", "Kernel32"}) {
    const auto module = libraries.GetModuleHandleA(name);
    ASSERT_TRUE(module.has_value()) << name;
    const auto entry = libraries.GetProcAddress(*module, "GetNativeSystemInfo");
    ASSERT_TRUE(entry.has_value());
    EXPECT_TRUE(libraries.GetProcAddress(*module, "GetSystemInfo").has_value());
    EXPECT_FALSE(libraries.GetProcAddress(*module, "getnativesysteminfo").has_value());  // entry names keep case
    EXPECT_FALSE(libraries.GetProcAddress(*module, "CreateFileA").has_value());
    // Known text in the buffer makes a write by the entry visible.
    char untouched[4] = {'x', 'y', 'z', 0};
    libraries.CallBufferEntry(*entry, untouched);  // a built-in entry takes no buffer
    EXPECT_STREQ(untouched, "xyz");
    libraries.FreeLibrary(*module);  // not opened by LoadLibraryA: nothing happens
    EXPECT_TRUE(libraries.GetProcAddress(*module, "GetNativeSystemInfo").has_value());
  }
  EXPECT_FALSE(libraries.GetModuleHandleA("kernel32.dll.so").has_value());
}

TEST(LinuxLibraries, ModulesAlreadyLoaded) {
  auto& libraries = platform::Current().libraries;
  // The C library is already in this process, so a lookup that loads nothing can find it by its
  // soname.
  const auto libc = libraries.GetModuleHandleA("libc.so.6");
  ASSERT_TRUE(libc.has_value());
  EXPECT_TRUE(libraries.GetProcAddress(*libc, "getpid").has_value());
  EXPECT_FALSE(libraries.GetProcAddress(*libc, "no_such_function_here").has_value());
  EXPECT_FALSE(libraries.GetModuleHandleA(kCompanion).has_value());  // exists, but is not loaded
  EXPECT_FALSE(libraries.GetModuleHandleA("").has_value());
  EXPECT_FALSE(libraries.GetProcAddress(platform::kNoHandle, "getpid").has_value());
  // dlsym promises nothing for an invented handle, so a handle has to be recognized before it is
  // used.
  EXPECT_FALSE(libraries.GetProcAddress(0x1234, "getpid").has_value());  // never handed out
}

TEST(LinuxLibraries, CompanionLoadedByPathCalledAndReleased) {
  auto& libraries = platform::Current().libraries;
  // Given a name without a slash, dlopen would search the system's library directories; the
  // backend must refuse it first.
  EXPECT_FALSE(libraries.LoadLibraryA("libOstrevi.so").has_value());  // never searched for
  EXPECT_FALSE(libraries.LoadLibraryA(test::kTestFiles + "/missing/libOstrevi.so").has_value());
  EXPECT_EQ(libraries.LibraryFileName("Ostrevi"), "libOstrevi.so");

  const auto first = libraries.LoadLibraryA(kCompanion);
  ASSERT_TRUE(first.has_value());
  // Loading the same path twice has to count as two loads, which the releases below take back one
  // at a time.
  const auto second = libraries.LoadLibraryA(kCompanion);
  ASSERT_TRUE(second.has_value());
  const auto entry = libraries.GetProcAddress(*first, "Ostrevi");
  ASSERT_TRUE(entry.has_value());
  // The entry gets a pointer and no length, so the buffer must be large enough for whatever it
  // writes. The zero fill terminates the answer.
  std::vector<char> answer(4001, '\0');
  libraries.CallBufferEntry(*entry, answer.data());
  EXPECT_STREQ(answer.data(), "a;b;00-1A-2B-3C-4D-5E;S123;e");

  // The count of loads goes from 2 to 1 here and to 0 at the next release. After that `entry` must
  // not be called, as its code may be unmapped.
  libraries.FreeLibrary(*first);
  EXPECT_TRUE(libraries.GetModuleHandleA(kCompanion).has_value());  // one load still holds it
  libraries.FreeLibrary(*second);
  EXPECT_FALSE(libraries.GetModuleHandleA(kCompanion).has_value());
  libraries.FreeLibrary(*second);  // closed as often as opened: a third release does nothing
  EXPECT_FALSE(libraries.GetProcAddress(*second, "Ostrevi").has_value());
}

TEST(LinuxLibraries, DirectoriesOfTheLibraryAndTheHost) {
  char self[PATH_MAX] = {};
  // readlink adds no NUL; the byte held back from it stays zero and ends the string.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  std::string directory(self);
  // The slash is kept, since the backend's directories end in one: "/opt/x/test" becomes
  // "/opt/x/".
  directory.resize(directory.rfind('/') + 1);
  auto& libraries = platform::Current().libraries;
  // The backend is linked into this test program, so the library's directory is the program's.
  EXPECT_EQ(libraries.LibraryDirectory(), directory);
  EXPECT_EQ(libraries.HostExecutableDirectory(), directory);
}

TEST(LinuxCom, GuidsAreRandomVersionFour) {
  auto& com = platform::Current().com;
  EXPECT_EQ(com.CoInitialize(), platform::kSOk);
  EXPECT_EQ(com.CoInitializeEx(platform::kCoinitApartmentThreaded), platform::kSOk);
  std::set<std::vector<std::uint8_t>> seen;
  for (int i = 0; i < 1000; ++i) {
    const auto created = com.CoCreateGuid();
    ASSERT_EQ(created.hr, platform::kSOk);
    const auto& g = created.guid;
    // The version is the top four bits of data3 (0x4ABC >> 12 is 4), and the variant is the top
    // two bits of data4[0], which must be binary 10, so that byte runs from 0x80 to 0xBF.
    EXPECT_EQ(g.data3 >> 12, 4u);
    EXPECT_EQ(g.data4[0] & 0xC0u, 0x80u);
    // The four fields (4 + 2 + 2 + 8 bytes) become one vector, which std::set can order; insert
    // reports false for a GUID seen before.
    std::vector<std::uint8_t> bytes(16);
    std::memcpy(bytes.data(), &g.data1, 4);
    std::memcpy(bytes.data() + 4, &g.data2, 2);
    std::memcpy(bytes.data() + 6, &g.data3, 2);
    std::memcpy(bytes.data() + 8, g.data4.data(), 8);
    EXPECT_TRUE(seen.insert(bytes).second);
  }
  // One call for each of the two successful initializations above.
  com.CoUninitialize();
  com.CoUninitialize();
}

}  // namespace
}  // namespace vornel
