// The volume and partition probes: the system drive, its serial and label, a partition's
// description, and the serial of the last fixed drive.
#include <string>

#include "collector/hardware_collector.h"
#include "collector/source_note.h"
#include "platform/platform.h"
#include "probes/text_format.h"

namespace vornel {
namespace {

// Asks the platform's kernel interface about drives and turns the answers into short texts or a
// serial number. Each probe also passes NoteSource whether its queries succeeded, and still
// returns a usable value when they failed. The sizes here are passed with the volume queries and
// also cap the returned names.
constexpr std::uint32_t kLabelBufferSize = 64;
constexpr std::uint32_t kFileSystemBufferSize = 64;
constexpr std::uint32_t kPartitionFileSystemBufferSize = 10;
constexpr std::uint64_t kBytesPerGiB = 1073741824ull;

std::string RootPath(char letter) { return std::string(1, letter) + ":\\"; }

}  // namespace

char GetSystemDriveLetter() {
  const auto directory = platform::Current().kernel.GetSystemDirectoryA();
  if (!directory || directory->empty()) return ' ';
  return (*directory)[0];
}

int CHardwareCollector::ReadSystemVolumeInfo(std::string& serialText, std::string& labelText) {
  char letter = GetSystemDriveLetter();
  // The blank means the system directory was unavailable or empty.
  if (letter == ' ') letter = 'C';
  const auto info = platform::Current().kernel.GetVolumeInformationA(
      RootPath(letter), {kLabelBufferSize, kFileSystemBufferSize});
  // On failure both output texts keep their old contents.
  if (!NoteSource("system volume", info.has_value())) return 0;
  // Zero padding keeps eight digits: 0x1A2B becomes "00001a2b".
  serialText = FormatText("%08x", info->serialNumber);
  labelText = info->label.substr(0, kLabelBufferSize - 1);
  return 1;
}

std::string CHardwareCollector::DescribePartition(char letter) {
  auto& kernel = platform::Current().kernel;
  std::int32_t sizeGiB = 0;
  const auto total = kernel.GetDiskFreeSpaceExA(std::string(1, letter) + ":");
  // Division drops the fraction, so 1.9 GiB gives 1; a failed query leaves 0.
  if (total) sizeGiB = static_cast<std::int32_t>(*total / kBytesPerGiB);
  std::string fileSystem;
  const auto info = kernel.GetVolumeInformationA(RootPath(letter), {0, kPartitionFileSystemBufferSize});
  if (info) fileSystem = info->fileSystemName.substr(0, kPartitionFileSystemBufferSize - 1);
  // Both queries must succeed to count, but the line is built regardless: "D,,0" when neither
  // answers.
  NoteSource("partition", info.has_value() && total.has_value());
  return FormatText("%c,%s,%d", letter, fileSystem.c_str(), sizeGiB);
}

std::uint32_t ReadLastFixedVolumeSerial() {
  auto& kernel = platform::Current().kernel;
  const std::vector<std::string> roots = kernel.GetLogicalDriveStringsA();
  // Walking backwards makes the first fixed drive met the last one listed. Its result is final: if
  // its volume query fails, 0 is returned and no earlier drive is tried.
  for (auto root = roots.rbegin(); root != roots.rend(); ++root) {
    if (kernel.GetDriveTypeA(*root) != platform::kDriveFixed) continue;
    const auto info = kernel.GetVolumeInformationA(*root, {0, 0});
    NoteSource("last fixed volume", info.has_value());
    return info ? info->serialNumber : 0;
  }
  NoteSource("last fixed volume", false);
  return 0;
}

}  // namespace vornel
