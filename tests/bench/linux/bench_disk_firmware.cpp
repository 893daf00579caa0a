// The disk serial and the BIOS serial on the Linux backend's native path (no snapshot: the
// collector's drive methods in the NT order, cleaned as the export cleans them, and the
// firmware-area read), beside the same sysfs files read directly; and the firmware-area
// search over 64 KiB beside two memmem calls over the same bytes.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "collector/hardware_collector.h"
#include "probes/disk_serial.h"
#include "probes/firmware_search.h"
#include "text/normalize.h"

namespace {

void Copy(const std::string& text, char* buffer, std::size_t size) {
  std::memset(buffer, 0, size);
  std::memcpy(buffer, text.data(), std::min(text.size(), size));
}

// The export's work without the snapshot: the NT drive methods in order, then the cleaning.
void BM_Native_DiskSerial(benchmark::State& state) {
  char buffer[4096];
  for (auto _ : state) {
    vornel::CHardwareCollector collector;
    std::string serial = "00000000";
    if (collector.IdentifyDriveSmart() || collector.IdentifyDriveScsi() || collector.QueryDriveSerialProperty() ||
        collector.IdentifyDriveSmartSimple()) {
      serial = vornel::CleanDriveSerial(collector.DriveSerial());
    }
    vornel::NormalizeSerialText(serial);
    Copy(serial, buffer, sizeof buffer);
    benchmark::DoNotOptimize(buffer);
  }
}

std::string ReadSmall(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string();
  char bytes[4096];
  const ssize_t got = ::read(fd, bytes, sizeof bytes);
  ::close(fd);
  return got > 0 ? std::string(bytes, static_cast<std::size_t>(got)) : std::string();
}

std::string TrimEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

bool IsDisk(const char* name) {
  for (const char* prefix : {"sd", "vd", "xvd", "hd", "nvme", "mmcblk"}) {
    if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return true;
  }
  return false;
}

// The same sources read directly: the first disk of /sys/block, then ID_SERIAL_SHORT, the
// block device's serial, the device's serial.
void BM_Direct_SysfsDiskSerial(benchmark::State& state) {
  char buffer[4096];
  for (auto _ : state) {
    std::vector<std::string> disks;
    if (DIR* dir = ::opendir("/sys/block")) {
      while (const dirent* entry = ::readdir(dir)) {
        if (IsDisk(entry->d_name)) disks.emplace_back(entry->d_name);
      }
      ::closedir(dir);
    }
    std::sort(disks.begin(), disks.end());
    std::string serial = "00000000";
    if (!disks.empty()) {
      const std::string block = "/sys/block/" + disks.front();
      std::string found;
      const std::string udev = ReadSmall("/run/udev/data/b" + TrimEnd(ReadSmall(block + "/dev")));
      const std::size_t key = udev.find("E:ID_SERIAL_SHORT=");
      if (key != std::string::npos) found = TrimEnd(udev.substr(key + 18, udev.find('\n', key) - key - 18));
      if (found.empty()) found = TrimEnd(ReadSmall(block + "/serial"));
      if (found.empty()) found = TrimEnd(ReadSmall(block + "/device/serial"));
      if (!found.empty()) serial = found;
    }
    Copy(serial, buffer, sizeof buffer);
    benchmark::DoNotOptimize(buffer);
  }
}

// The BIOS serial's native path: the firmware area copied from the physical-memory section
// (where /dev/mem is missing or refused, the failed open is what is measured) and searched.
void BM_Native_BiosSerial(benchmark::State& state) {
  char buffer[4096];
  std::vector<std::uint8_t> area(vornel::kFirmwareAreaLength + 1, 0);
  for (auto _ : state) {
    vornel::CHardwareCollector collector;
    std::string text = "000000000000000000000000000000";
    if (collector.ReadPhysicalMemory(vornel::kFirmwareAreaAddress, vornel::kFirmwareAreaLength, area.data())) {
      if (const auto serial = vornel::SearchFirmwareArea(area.data(), vornel::kFirmwareAreaLength)) text = *serial;
    }
    Copy(text, buffer, sizeof buffer);
    benchmark::DoNotOptimize(buffer);
  }
}

// Areas: 0 all zeros with the American Megatrends signature at the very end (the whole area
// is passed over), 1 random bytes with it at the end, 2 the Award signature in the middle.
std::vector<std::uint8_t> Area(int kind) {
  std::vector<std::uint8_t> area(vornel::kFirmwareAreaLength, 0);
  if (kind == 1) {
    std::mt19937 random(42);
    for (auto& b : area) b = static_cast<std::uint8_t>(random());
  }
  const std::string signature = kind == 2 ? "Award Modular BIOS" : "American Megatrends Inc";
  const std::size_t at = kind == 2 ? area.size() / 2 : area.size() - signature.size();
  std::memcpy(area.data() + at, signature.data(), signature.size());
  return area;
}

void BM_FirmwareSearch(benchmark::State& state) {
  const std::vector<std::uint8_t> area = Area(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(vornel::SearchFirmwareArea(area.data(), area.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(area.size()));
}

void BM_TwoMemmem(benchmark::State& state) {
  const std::vector<std::uint8_t> area = Area(static_cast<int>(state.range(0)));
  static const char kAward[] = "Award Modular BIOS";
  static const char kAmerican[] = "American Megatrends Inc";
  for (auto _ : state) {
    const void* award = ::memmem(area.data(), area.size(), kAward, sizeof kAward - 1);
    const void* american = award ? nullptr : ::memmem(area.data(), area.size(), kAmerican, sizeof kAmerican - 1);
    benchmark::DoNotOptimize(award);
    benchmark::DoNotOptimize(american);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(area.size()));
}

}  // namespace

BENCHMARK(BM_Native_DiskSerial);
BENCHMARK(BM_Direct_SysfsDiskSerial);
BENCHMARK(BM_Native_BiosSerial);
BENCHMARK(BM_FirmwareSearch)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_TwoMemmem)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK_MAIN();
