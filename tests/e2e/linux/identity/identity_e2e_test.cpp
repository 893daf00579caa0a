// libvornel.so end to end: the hardware summary, the hardware triple and the machine code on
// this machine, against what the test reads itself from the same Linux sources (the firmware
// files, the first disk's serial in sysfs and udev) and digests with OpenSSL.
//
//   vornel_identity_e2e_tests [gtest options]       the checks
//   vornel_identity_e2e_tests --print-machine-code  prints the code in hex (for the check
//                                                   that a second process gets the same)
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "vornel/vornel.h"

namespace {

using TextExport = int32_t (*)(char*, int32_t);
using MacExport = int32_t (*)(char*, int32_t, uint32_t);
using HardwareExport = HardwareTextLengths (*)(char*, char*, char*);

// Stands undigested as the HDD or VOL piece of a summary, so checks on those two pieces must allow
// it beside the normal form.
constexpr char kPlaceholder[] = "LimitsOfAuthority";

// The static makes the load happen once, and a failed load is remembered as null too. The handle
// is not closed, so the function pointers taken from it stay valid until the process ends.
void* Library() {
  static void* library = dlopen(VORNEL_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  return library;
}

void* Symbol(const char* name) {
  void* library = Library();
  // The null check matters: glibc takes a null handle as RTLD_DEFAULT and would search the test
  // program itself instead of reporting the failed load.
  return library == nullptr ? nullptr : dlsym(library, name);
}

// The whole text: a size query, then a buffer one byte longer.
std::string Call(const char* name) {
  const auto call = reinterpret_cast<TextExport>(Symbol(name));
  EXPECT_NE(call, nullptr) << name;
  // EXPECT_NE records the failure but goes on, and ASSERT_NE cannot be used in a function that
  // returns a value, so the null pointer needs its own exit.
  if (call == nullptr) return std::string();
  const int32_t length = call(nullptr, 0);
  std::vector<char> buffer(static_cast<std::size_t>(std::max(length, 0)) + 1);
  const int32_t again = call(buffer.data(), static_cast<int32_t>(buffer.size()));
  EXPECT_EQ(again, length) << name;
  // The returned length delimits the text, not a terminator, so a zero byte inside it would
  // survive. The machine code test relies on this when it looks for one.
  return std::string(buffer.data(), static_cast<std::size_t>(std::clamp(again, 0, length)));
}

std::string MacList(uint32_t flags) {
  const auto call = reinterpret_cast<MacExport>(Symbol("DLL_VN_GetMACInfo"));
  EXPECT_NE(call, nullptr);
  if (call == nullptr) return std::string();
  char buffer[8192];
  const int32_t length = call(buffer, sizeof buffer, flags);
  // A negative length becomes an empty text, and one beyond the buffer is cut to its 8192 bytes,
  // so the string is not built from memory outside it.
  return std::string(buffer, static_cast<std::size_t>(std::clamp<int32_t>(length, 0, sizeof buffer)));
}

std::string Hex(const std::string& bytes, bool upper = true) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string hex;
  // The bytes must be unsigned: where char is signed, 0xA3 would be negative and index before the
  // table. As it is, 0xA3 gives digits[10] and digits[3], "A3".
  for (const unsigned char c : bytes) {
    hex.push_back(digits[c >> 4]);
    hex.push_back(digits[c & 15]);
  }
  return hex;
}

// Returns the 16 raw bytes, not hex. The explicit size keeps zero bytes in the string, which
// CodeOf needs to find.
std::string Md5(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
  return std::string(reinterpret_cast<const char*>(digest), size);
}

std::string Md5Hex(const std::string& text) { return Hex(Md5(text)); }

// The machine code of an ingredient: its digest up to the first zero byte.
std::string CodeOf(const std::string& ingredient) {
  const std::string digest = Md5(ingredient);
  // Without a zero byte find returns npos, and the minimum takes all 16 bytes. A zero at index 5
  // leaves a code of 5 bytes, and one at index 0 an empty code.
  return digest.substr(0, std::min(digest.find('\0'), digest.size()));
}

// ---- what the test reads itself ----

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // Absent and unreadable files both end here. An empty file does not: it yields an empty string,
  // which callers must tell apart from nullopt.
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return text.str();
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// The range from \t to \r takes in line feed, vertical tab and form feed. Unlike std::isspace, the
// result does not depend on the locale, and bytes above 0x7F need no cast.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string Trim(const std::string& text) {
  // For a text of blanks only, first runs up to last and the second loop does not start, which
  // leaves an empty range.
  std::size_t first = 0, last = text.size();
  while (first < last && IsSpace(text[first])) ++first;
  while (last > first && IsSpace(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// Leading blanks stay on purpose of the comparison: the machine code digests a disk serial with
// them, while CleanedDiskSerial removes them itself. Trailing zero bytes go as well, unlike in
// Trim.
std::string TrimEndSpaces(std::string text) {
  while (!text.empty() && (IsSpace(text.back()) || text.back() == '\0')) text.pop_back();
  return text;
}

// The firmware's product serial as the running user may read it; nullopt when it cannot.
std::optional<std::string> ProductSerial() {
  const auto text = ReadFile("/sys/class/dmi/id/product_serial");
  if (!text) return std::nullopt;
  const std::string serial = Trim(*text);
  // A serial of blanks counts as none, which sends the callers to the same branch as an unreadable
  // file.
  if (serial.empty()) return std::nullopt;
  return serial;
}

bool IsDiskName(const std::string& name) {
  // Requires at least one letter after the prefix and nothing but letters to the end: "sda"
  // passes, "sd" and "sda1" do not.
  auto lettersAfter = [&](std::size_t n) {
    return name.size() > n && std::all_of(name.begin() + static_cast<long>(n), name.end(),
                                          [](char c) { return c >= 'a' && c <= 'z'; });
  };
  for (const char* prefix : {"sd", "vd", "xvd", "hd"}) {
    if (name.rfind(prefix, 0) == 0 && lettersAfter(std::strlen(prefix))) return true;
  }
  if (name.rfind("nvme", 0) == 0) {
    // The search starts at 4 to pass over the n of "nvme" itself. In "nvme0n1" it finds index 5,
    // so a controller number stands before it and digits follow; "nvme0n1p1" fails at the p.
    const std::size_t n = name.find('n', 4);
    return n != std::string::npos && n > 4 && n + 1 < name.size() &&
           name.find_first_not_of("0123456789", n + 1) == std::string::npos;
  }
  return name.rfind("mmcblk", 0) == 0 && name.size() > 6 && name.find_first_not_of("0123456789", 6) == std::string::npos;
}

std::vector<std::string> DiskNames() {
  std::vector<std::string> names;
  if (FILE* list = popen("ls -1 /sys/block 2>/dev/null", "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, list) != nullptr) {
      // fgets leaves the line feed in the buffer, and IsDiskName would reject a name that ends in
      // one.
      std::string name = TrimEndSpaces(line);
      if (IsDiskName(name)) names.push_back(name);
    }
    pclose(list);
  }
  // This order decides which disk is the first. It is by byte value, whatever the locale of ls:
  // nvme0n1 comes before sda, and sdaa before sdb.
  std::sort(names.begin(), names.end());
  return names;
}

// Every serial a disk reports (sysfs attributes, the udev database, the unit serial page),
// each as the file holds it with the line end removed.
std::set<std::string> SerialsOfDisk(const std::string& name) {
  std::set<std::string> serials;
  const std::string block = "/sys/block/" + name;
  for (const std::string& path : {block + "/device/serial", block + "/serial"}) {
    if (const auto text = ReadFile(path)) serials.insert(TrimEndSpaces(*text));
  }
  // The dev file holds the device number, such as "8:0" and a line feed. Trimmed, it completes the
  // name of the udev record, here b8:0.
  if (const auto dev = ReadFile(block + "/dev")) {
    if (const auto udev = ReadFile("/run/udev/data/b" + Trim(*dev))) {
      std::istringstream lines(*udev);
      std::string line;
      while (std::getline(lines, line)) {
        // 18 is the length of the prefix up to and including the equals sign.
        if (line.rfind("E:ID_SERIAL_SHORT=", 0) == 0) serials.insert(TrimEndSpaces(line.substr(18)));
      }
    }
  }
  // The page begins with a 4-byte header whose bytes 2 and 3 give the length, high byte first: 00
  // 14 means 20 bytes of serial. A length past the end of the file is cut by substr.
  if (const auto page = ReadFile(block + "/device/vpd_pg80"); page && page->size() > 4) {
    const std::size_t length = (static_cast<unsigned char>((*page)[2]) << 8) | static_cast<unsigned char>((*page)[3]);
    std::string serial = page->substr(4, length);
    serials.insert(TrimEndSpaces(serial.substr(0, serial.find('\0'))));
  }
  // Empty and all-space entries are dropped only here, after all sources have been read, so that a
  // disk with nothing else counts as reporting no serial. The set has already merged sources that
  // agree.
  std::set<std::string> usable;
  for (const std::string& serial : serials) {
    if (serial.find_first_not_of(' ') != std::string::npos) usable.insert(serial);
  }
  return usable;
}

// The serials of the first disk that reports any.
std::set<std::string> FirstDiskSerials() {
  // Disks without a usable serial are passed over. The result is every serial of one disk, not of
  // several, because its sources may differ and the callers accept a match with any of them.
  for (const std::string& name : DiskNames()) {
    const std::set<std::string> serials = SerialsOfDisk(name);
    if (!serials.empty()) return serials;
  }
  return {};
}

// The pair exchange of a serial whose second character, once trimmed, is a space; then the
// same counted from the end. Linux texts are single-byte.
void ExchangePairs(std::string& text) {
  // A text that does not qualify is left as it is, untrimmed; one that does is replaced by its
  // trimmed, exchanged form. "1 325" becomes " 1235": the pairs swap and an odd last character
  // stays in place.
  const std::string trimmed = Trim(text);
  if (trimmed.size() < 2 || trimmed[1] != ' ') return;
  std::string exchanged = trimmed;
  for (std::size_t i = 0; i + 1 < trimmed.size(); i += 2) std::swap(exchanged[i], exchanged[i + 1]);
  text = exchanged;
}

std::string CleanedDiskSerial(const std::string& serial) {
  std::string cleaned;
  // The equals sign grows to two bytes before the pairs are exchanged, so both bytes count as
  // characters in the pairing that follows.
  for (const char c : Trim(serial)) cleaned += c == '=' ? std::string("\xA3\xBD") : std::string(1, c);
  ExchangePairs(cleaned);
  // Reversing lets the same function pair from the end, and the second reversal restores the
  // direction. "AB C" does not qualify forwards; reversed it is "C BA", becomes " CAB" and ends as
  // "BAC ". That space stays and is part of the digest.
  std::reverse(cleaned.begin(), cleaned.end());
  ExchangePairs(cleaned);
  std::reverse(cleaned.begin(), cleaned.end());
  return cleaned;
}

// ---- the summary's pieces ----

struct Pieces {
  bool parsed = false;
  std::string bios, hdd, mac, pi, vol, volname;
};

Pieces Split(const std::string& summary) {
  Pieces pieces;
  // Splitting at commas would not do, because the PI piece contains them, as in "C,NTFS,465". The
  // colon keeps ",VOL:" from matching at ",VOLNAME:".
  const char* const labels[] = {"BIOS:", ",HDD:", ",MAC:", ",PI:", ",VOL:", ",VOLNAME:"};
  std::string* const fields[] = {&pieces.bios, &pieces.hdd, &pieces.mac, &pieces.pi, &pieces.vol, &pieces.volname};
  if (summary.rfind("BIOS:", 0) != 0) return pieces;
  std::size_t start = 5;
  for (int i = 1; i < 6; ++i) {
    const std::size_t at = summary.find(labels[i], start);
    if (at == std::string::npos) return pieces;
    *fields[i - 1] = summary.substr(start, at - start);
    // Each search starts behind the label just found, so the labels must appear in this order. The
    // first one missing returns with parsed still false, though earlier fields may be filled.
    start = at + std::strlen(labels[i]);
  }
  pieces.volname = summary.substr(start);
  pieces.parsed = true;
  return pieces;
}

// Matches the uppercase form that Hex writes by default for 16 bytes; lowercase digits fail.
bool IsDigest(const std::string& text) {
  return text.size() == 32 && text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// ---- the checks ----

TEST(IdentityLinux, LibraryLoads) { ASSERT_NE(Library(), nullptr) << dlerror(); }

// In the run with serials of the test's own, the library sees them as the test does.
TEST(IdentityLinux, OwnSerialsAreInPlace) {
  const char* bios = std::getenv("VORNEL_E2E_BIOS_SERIAL");
  const char* disk = std::getenv("VORNEL_E2E_DISK_SERIAL");
  // The BIOS variable alone decides whether this test runs; the disk variable only adds its two
  // checks.
  if (bios == nullptr) GTEST_SKIP() << "the machine as it is";
  EXPECT_EQ(ProductSerial().value_or(""), bios);
  const Pieces pieces = Split(Call("DLL_VN_GetVornel"));
  EXPECT_EQ(pieces.bios, Md5Hex(bios));
  if (disk != nullptr) {
    // Equality of the whole set means that each source that reports a serial must report this one;
    // a second, different serial on the same disk fails.
    EXPECT_EQ(FirstDiskSerials(), std::set<std::string>{disk});
    EXPECT_EQ(pieces.hdd, Md5Hex(CleanedDiskSerial(disk)));
  }
}

TEST(IdentityLinux, SummaryHasTheSixLabelsAndDigestsTheSerials) {
  const std::string summary = Call("DLL_VN_GetVornel");
  const Pieces pieces = Split(summary);
  ASSERT_TRUE(pieces.parsed) << summary;
  EXPECT_EQ(Call("DLL_VN_C_GetVornel"), summary);
  EXPECT_TRUE(IsDigest(pieces.bios)) << summary;
  EXPECT_TRUE(IsDigest(pieces.hdd) || pieces.hdd == kPlaceholder) << summary;
  for (const std::string* piece : {&pieces.mac, &pieces.pi, &pieces.vol, &pieces.volname}) {
    EXPECT_FALSE(piece->empty()) << summary;
    EXPECT_EQ(Trim(*piece), *piece) << summary;
  }
  // The root file system is drive C.
  EXPECT_EQ(pieces.pi.rfind("C,", 0), 0u) << summary;
  // The volume number is 8 lowercase digits, unlike the uppercase digests, so IsDigest's alphabet
  // would not fit here.
  EXPECT_TRUE(pieces.vol == kPlaceholder ||
              (pieces.vol.size() == 8 && pieces.vol.find_first_not_of("0123456789abcdef") == std::string::npos))
      << summary;
}

TEST(IdentityLinux, BiosPieceIsTheDigestOfTheBiosSerial) {
  const Pieces pieces = Split(Call("DLL_VN_GetVornel"));
  ASSERT_TRUE(pieces.parsed);
  // The summary and the export take the same text (both put the placeholder for none).
  EXPECT_EQ(pieces.bios, Md5Hex(Call("DLL_VN_GetBIOSSerial")));
  if (const auto serial = ProductSerial()) {
    EXPECT_EQ(pieces.bios, Md5Hex(*serial)) << "product_serial " << *serial;
  } else if (!Exists("/dev/mem")) {
    // The default is expected only where /dev/mem is absent. Where it exists the library may find
    // a serial there that this test does not read, so neither branch makes a claim.
    EXPECT_EQ(pieces.bios, Md5Hex(std::string(30, '0'))) << "no firmware serial: the thirty-zero default";
  }
}

TEST(IdentityLinux, HddPieceIsTheDigestOfTheCleanedDiskSerial) {
  const Pieces pieces = Split(Call("DLL_VN_GetVornel"));
  ASSERT_TRUE(pieces.parsed);
  const std::set<std::string> serials = FirstDiskSerials();
  if (serials.empty()) {
    GTEST_SKIP() << "no disk reports a serial here; the HDD piece is " << pieces.hdd;
  }
  std::set<std::string> expected;
  std::string shown;
  for (const std::string& serial : serials) {
    const std::string cleaned = CleanedDiskSerial(serial);
    expected.insert(Md5Hex(cleaned.empty() ? std::string(kPlaceholder) : cleaned));
    shown += " \"" + serial + "\"";
  }
  EXPECT_EQ(expected.count(pieces.hdd), 1u) << "HDD piece " << pieces.hdd << "; the first disk reports" << shown;
}

TEST(IdentityLinux, TripleEqualsTheSingleCalls) {
  const auto hardware = reinterpret_cast<HardwareExport>(Symbol("DLL_VN_GetHardware"));
  ASSERT_NE(hardware, nullptr);
  // The filler makes untouched bytes visible: the byte just behind the summary must still hold it
  // after the call.
  std::vector<char> summary(8192, '\x5A'), hdd(8192, '\x5A'), mac(8192, '\x5A');
  const HardwareTextLengths lengths = hardware(summary.data(), hdd.data(), mac.data());
  // These must be assertions that stop the test, since a negative length cast to size_t below
  // would become a huge one.
  ASSERT_GT(lengths.summaryLength, 0);
  ASSERT_GT(lengths.hddLength, 0);
  ASSERT_GT(lengths.macLength, 0);
  EXPECT_EQ(std::string(summary.data(), static_cast<std::size_t>(lengths.summaryLength)), Call("DLL_VN_GetVornel"));
  EXPECT_EQ(std::string(hdd.data(), static_cast<std::size_t>(lengths.hddLength)), Call("DLL_VN_GetHDDInfo"));
  EXPECT_EQ(std::string(mac.data(), static_cast<std::size_t>(lengths.macLength)), MacList(ADAPTER_ALL_BUT_ROOT));
  EXPECT_EQ(summary[static_cast<std::size_t>(lengths.summaryLength)], '\x5A') << "no terminator is written";

  // Null buffers turn the call into a size query for all three texts, which must give the lengths
  // of the real call.
  const HardwareTextLengths sizes = hardware(nullptr, nullptr, nullptr);
  EXPECT_EQ(sizes.summaryLength, lengths.summaryLength);
  EXPECT_EQ(sizes.hddLength, lengths.hddLength);
  EXPECT_EQ(sizes.macLength, lengths.macLength);
}

// The code of a second process, from this program started again.
std::optional<std::string> MachineCodeOfAnotherProcess() {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    // The argument after the path becomes argv[0], so main sees argc 2 and takes the printing
    // branch instead of running the tests again.
    execl("/proc/self/exe", "vornel_identity_e2e_tests", "--print-machine-code", static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, and the nonzero status makes the parent return nullopt.
    _exit(127);
  }
  // Must come before the reading loop: while the parent holds a write end, read would not report
  // the end of the output.
  close(pipeEnds[1]);
  std::string output;
  char chunk[256];
  ssize_t got;
  while ((got = read(pipeEnds[0], chunk, sizeof chunk)) > 0) output.append(chunk, static_cast<std::size_t>(got));
  close(pipeEnds[0]);
  int status = 0;
  // The wait follows the reading so that the child cannot block on a full pipe. A failed fork is
  // also caught here; the loop has then ended at once because no writer was left.
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::nullopt;
  }
  return TrimEndSpaces(output);
}

TEST(IdentityLinux, MachineCodeIsTheSameInTwoProcesses) {
  const std::string code = Call("DLL_VN_GetMachineCode");
  EXPECT_LE(code.size(), 16u);
  EXPECT_EQ(code.find('\0'), std::string::npos);
  EXPECT_EQ(Call("DLL_VN_GetMachineCode"), code);
  const auto other = MachineCodeOfAnotherProcess();
  ASSERT_TRUE(other) << "the second process failed";
  // Compared in hex because the code is raw digest bytes, which could themselves end in a blank or
  // line feed that the trimming of the output would remove.
  EXPECT_EQ(*other, Hex(code));
}

TEST(IdentityLinux, MachineCodeIsTheDigestOfTheFirstSourceThatAnswers) {
  const std::string code = Call("DLL_VN_GetMachineCode");
  if (const auto serial = ProductSerial()) {
    EXPECT_EQ(Hex(code), Hex(CodeOf(*serial))) << "the firmware's serial " << *serial;
    // The firmware's serial comes first, so once it is readable the disk has no say in the code
    // and the rest must not run.
    return;
  }
  if (Exists("/dev/mem")) GTEST_SKIP() << "the firmware area may answer here";
  // No firmware serial and no firmware area: the disk serial as its source delivers it.
  const std::set<std::string> serials = FirstDiskSerials();
  if (serials.empty()) GTEST_SKIP() << "no disk reports a serial here";
  std::set<std::string> expected;
  // The serial goes in as read, not through CleanedDiskSerial as for the HDD piece, so the two
  // digests of one disk can differ.
  for (const std::string& serial : serials) expected.insert(Hex(CodeOf(serial)));
  EXPECT_EQ(expected.count(Hex(code)), 1u) << "code " << Hex(code);
}

// The vornel program shows the summary's pieces and the machine code in hexadecimal.
TEST(IdentityLinux, VornelProgramShowsPiecesAndCodeInHex) {
  FILE* program = popen(VORNEL_PROGRAM " --json", "r");
  ASSERT_NE(program, nullptr);
  std::string json;
  char chunk[1024];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, program)) > 0) json.append(chunk, got);
  // pclose waits for the program and returns its status, so this also fails when the program
  // printed its JSON but exited with an error.
  ASSERT_EQ(pclose(program), 0) << json;
  const Pieces pieces = Split(Call("DLL_VN_GetVornel"));
  ASSERT_TRUE(pieces.parsed);
  // One search covers three pieces, and so also fixes their order and the absence of spaces
  // between them. PI, VOL and VOLNAME are not compared here.
  const std::string expected = std::string("\"summaryPieces\":{\"BIOS\":\"") + pieces.bios + "\",\"HDD\":\"" +
                               pieces.hdd + "\",\"MAC\":\"" + pieces.mac + "\"";
  EXPECT_NE(json.find(expected), std::string::npos) << json;
  EXPECT_NE(json.find("\"machineCode\":\"" + Hex(Call("DLL_VN_GetMachineCode")) + "\""), std::string::npos) << json;
}

}  // namespace

int main(int argc, char** argv) {
  // Handled before GoogleTest starts, because the parent process compares the whole standard
  // output with the code and any other line would break the match.
  if (argc == 2 && std::strcmp(argv[1], "--print-machine-code") == 0) {
    if (Library() == nullptr) return 1;
    std::printf("%s\n", Hex(Call("DLL_VN_GetMachineCode")).c_str());
    return 0;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
