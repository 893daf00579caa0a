// The firmware-facts file: the root-only firmware facts of this machine, written by root
// (`vornel facts --write`) to /var/lib/vornel/firmware-facts so that every user's library
// answers what root's does. Its line format (docs/firmware-facts.md), the live DMI reads it is
// compared with, the trusted read of the file under the backend's file-tree root, and the
// atomic write.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/linux/file_tree.h"
#include "platform/linux/policy/firmware_facts.h"

namespace vornel::platform::linux_backend {

constexpr char kFirmwareFactsDirectory[] = "/var/lib/vornel";
constexpr char kFirmwareFactsPath[] = "/var/lib/vornel/firmware-facts";
// Larger than any file the writer makes (the longest firmware serial, every byte escaped).
constexpr std::size_t kFirmwareFactsLimit = 64 * 1024;

// The file's text for `facts`.
std::string FormatFirmwareFacts(const FirmwareFacts& facts);
// The facts a text holds; nullopt when it is not in the format (no header, a line that is not
// KEY=VALUE, a key given twice, a bad escape, a byte outside printable ASCII, no
// firmware_area, or a firmware serial the search would not find as it stands).
std::optional<FirmwareFacts> ParseFirmwareFacts(const std::string& text);

// /sys/class/dmi/id/NAME as its first line with trailing white space cut; nullopt when it
// cannot be read.
std::optional<std::string> ReadDmiAttribute(const std::string& name);
// The same, with whether the running user may not read it and why it could not be read.
LiveDmiRead ReadLiveDmi(const std::string& name);

// The facts file when it may be used: owned and kept by root (FactsFileRefusal), opened
// without following a link or blocking, at most kFirmwareFactsLimit bytes, in the format, and
// taken on this firmware as it is now (StaleFactsValue against the live DMI values).
FactsFileReading ReadFirmwareFactsFile();

// The root-only facts of this machine, read live (as root): the DMI values and the firmware
// area from /dev/mem, searched as the library searches it.
FirmwareFacts CollectFirmwareFacts();

// Writes the file atomically (a temporary file in the same folder, synced, renamed over it)
// with mode 0644, creating the folder (0755) when missing. False with `error` set on failure.
bool WriteFirmwareFactsFile(const FirmwareFacts& facts, std::string& error);
// Deletes the file; a missing file is no error.
bool RemoveFirmwareFactsFile(std::string& error);

// A memory file standing in for /dev/mem, holding the firmware area as the usable facts file
// describes it at its physical address, for users who may not open /dev/mem; an invalid
// descriptor when the facts file cannot stand in (no file, refused, stale, or root could not
// read the area either). Notes why on the answer of the current operation either way, once a
// reader of the failure details listens (without one, a missing file is all it looks for).
UniqueFd PhysicalMemoryFromFirmwareFacts();

}  // namespace vornel::platform::linux_backend
