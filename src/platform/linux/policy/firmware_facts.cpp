// The firmware-facts decisions: trust, staleness, and the source of each root-only fact.
#include "platform/linux/policy/firmware_facts.h"

namespace vornel::platform::linux_backend {
namespace {

// Decides from values alone whether a facts file may be used and what it supplies.
// FactsFileRefusal judges ownership and mode, StaleFactsValue compares the file's DMI values with
// the live ones, and the two Choose functions pick an answer from a FactsFileReading, using its
// refusal text when it has no facts. Neither Choose function repeats the first two checks, so they
// have to be applied before the facts are filled in.
constexpr std::uint32_t kRootUid = 0;
constexpr std::uint32_t kGroupWrite = 0020;
constexpr std::uint32_t kOthersWrite = 0002;

std::string Joined(const std::string& first, const std::string& second) {
  if (first.empty()) return second;
  if (second.empty()) return first;
  return first + "; " + second;
}

}  // namespace

std::optional<std::string> FactsFileRefusal(const FactsFileStatus& file, const FactsDirectoryStatus& directory) {
  if (!directory.directory) return "its folder is not a directory";
  if (directory.owner != kRootUid) return "its folder is not owned by root";
  if ((directory.mode & kOthersWrite) != 0) return "its folder is writable by others";
  if (!file.regular) return "not a regular file";
  if (file.owner != kRootUid) return "not owned by root";
  // Either bit refuses the file: mode 0664 leaves 0020 after the mask, while 0644 leaves nothing.
  if ((file.mode & (kGroupWrite | kOthersWrite)) != 0) return "writable by group or others";
  return std::nullopt;
}

std::optional<std::string> StaleFactsValue(const FirmwareFacts& facts,
                                           const std::map<std::string, std::optional<std::string>>& live) {
  for (const char* name : kWorldReadableDmiNames) {
    const auto taken = facts.dmi.find(name);
    const auto now = live.find(name);
    // A name missing from the map and one mapped to no value both mean absent. An empty text is a
    // value, so it differs from absent.
    const std::optional<std::string> nowValue = now == live.end() ? std::nullopt : now->second;
    const std::optional<std::string> takenValue =
        taken == facts.dmi.end() ? std::nullopt : std::optional<std::string>(taken->second);
    if (takenValue != nowValue) return std::string(name);
  }
  return std::nullopt;
}

RootOnlyChoice ChooseRootOnlyDmi(const std::string& name, const LiveDmiRead& live, const FactsFileReading& file) {
  RootOnlyChoice choice;
  if (live.value) {
    choice.value = live.value;
    return choice;
  }
  if (file.facts) {
    const auto found = file.facts->dmi.find(name);
    // A name the file lacks leaves the value unset, and the return below keeps the empty text for
    // unreadable values from replacing it.
    if (found != file.facts->dmi.end()) choice.value = found->second;
    choice.detail = Joined(live.failure, "taken from the firmware facts file");
    return choice;
  }
  if (live.unreadable) choice.value = std::string();
  choice.detail = Joined(live.failure, file.refusal);
  return choice;
}

FirmwareAreaChoice ChooseFirmwareArea(const std::string& liveFailure, const FactsFileReading& file) {
  FirmwareAreaChoice choice;
  if (!file.facts) {
    choice.detail = Joined(liveFailure, file.refusal);
    return choice;
  }
  switch (file.facts->area) {
    case FirmwareAreaOutcome::Unreadable:
      choice.detail = Joined(liveFailure, "the firmware facts file holds no firmware area (root could not read it)");
      return choice;
    case FirmwareAreaOutcome::NoSignature:
      break;
    case FirmwareAreaOutcome::Signature:
      choice.serial = file.facts->areaSerial;
      break;
  }
  choice.standIn = true;
  choice.detail = Joined(liveFailure, "taken from the firmware facts file");
  return choice;
}

}  // namespace vornel::platform::linux_backend
