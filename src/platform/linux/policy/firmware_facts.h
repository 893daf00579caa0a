// Where a root-only firmware fact comes from for a user who may not read it: the live source
// when it can be read, else the firmware-facts file that root wrote, when that file can be
// trusted and was taken on this firmware as it is now, else nothing (as before the file
// existed). Decided from values alone; the reads are in firmware_facts_file.h.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace vornel::platform::linux_backend {

// The DMI values only root may read, and the world-readable ones a facts file was taken
// with, each in the order the file holds them and the staleness test compares them.
inline constexpr const char* kRootOnlyDmiNames[] = {"product_serial", "board_serial", "chassis_serial", "product_uuid"};
inline constexpr const char* kWorldReadableDmiNames[] = {"bios_date",  "bios_vendor",  "bios_version",
                                                         "sys_vendor", "product_name", "board_name"};

// What reading the firmware area gave root.
enum class FirmwareAreaOutcome {
  Unreadable,   // /dev/mem could not be read
  NoSignature,  // read, with neither maker's signature
  Signature,    // read, and the search found a serial
};

struct FirmwareFacts {
  // The DMI values by name, each as its attribute file holds it (trailing white space cut);
  // a name not present: the file did not exist.
  std::map<std::string, std::string> dmi;
  FirmwareAreaOutcome area = FirmwareAreaOutcome::Unreadable;
  std::string areaSerial;  // with Signature: "SIGNATURE-SERIAL" as the firmware search gives it
};

// The facts file and its directory as stat gives them.
struct FactsFileStatus {
  bool regular = false;
  std::uint32_t owner = 0;
  std::uint32_t mode = 0;  // permission bits
};
struct FactsDirectoryStatus {
  bool directory = false;
  std::uint32_t owner = 0;
  std::uint32_t mode = 0;
};

// Why the facts file may not be trusted ("writable by group or others", ...); nullopt when it
// may: a regular file owned by root, not writable by group or others, in a directory owned by
// root and not writable by others.
std::optional<std::string> FactsFileRefusal(const FactsFileStatus& file, const FactsDirectoryStatus& directory);

// The first world-readable value the facts were taken with that differs from the live one
// ("bios_date"), a value present on one side only included; nullopt when all agree.
std::optional<std::string> StaleFactsValue(const FirmwareFacts& facts,
                                           const std::map<std::string, std::optional<std::string>>& live);

// The facts file as the backend found it: its facts when it can be used, else why not
// ("/var/lib/vornel/firmware-facts: ENOENT", "stale facts file: bios_date differs").
struct FactsFileReading {
  std::optional<FirmwareFacts> facts;
  std::string refusal;
};

// A root-only DMI value as the running user read it live.
struct LiveDmiRead {
  std::optional<std::string> value;  // read
  bool unreadable = false;           // there, but this user may not read it
  std::string failure;               // why not, in the backend's words
};

// The answer for one root-only value, and a note on where it came from or why there is none.
struct RootOnlyChoice {
  std::optional<std::string> value;
  std::string detail;
};

// The live value when read. Otherwise the facts file's (none when root found no such file),
// when the file can be used. Otherwise, as without the file: an empty text where the value is
// there but unreadable (so the BIOS pair, and the release date with it, is taken alike for
// every user), none where it is missing.
RootOnlyChoice ChooseRootOnlyDmi(const std::string& name, const LiveDmiRead& live, const FactsFileReading& file);

// What stands in for the firmware area when /dev/mem cannot be opened.
struct FirmwareAreaChoice {
  bool standIn = false;              // an area from the facts file, as root read it
  std::optional<std::string> serial; // the serial the search found there, if any
  std::string detail;
};

// The facts file's area when the file can be used and root could read the area; no stand-in
// otherwise (the open fails as it did).
FirmwareAreaChoice ChooseFirmwareArea(const std::string& liveFailure, const FactsFileReading& file);

}  // namespace vornel::platform::linux_backend
