// `vornel facts --write` (as root) records the root-only firmware facts of this machine in
// /var/lib/vornel/firmware-facts, read live from /sys/class/dmi/id and /dev/mem, so that the
// library answers every user what it answers root; `vornel facts --remove` deletes the file.
// After writing, the file is read back as the library reads it, so a folder the library would
// not trust is reported at once.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "platform/linux/firmware_facts_file.h"

namespace vornel_tool {
namespace {

namespace backend = vornel::platform::linux_backend;

const char* AreaText(backend::FirmwareAreaOutcome area) {
  switch (area) {
    case backend::FirmwareAreaOutcome::Signature: return "a serial";
    case backend::FirmwareAreaOutcome::NoSignature: return "no signature";
    case backend::FirmwareAreaOutcome::Unreadable: break;
  }
  return "not readable";
}

int Write() {
  if (::geteuid() != 0) {
    std::fprintf(stderr, "vornel: facts --write needs root: only root may read the firmware's serials\n");
    return 1;
  }
  const backend::FirmwareFacts facts = backend::CollectFirmwareFacts();
  std::string error;
  if (!backend::WriteFirmwareFactsFile(facts, error)) {
    std::fprintf(stderr, "vornel: %s\n", error.c_str());
    return 1;
  }
  const backend::FactsFileReading reading = backend::ReadFirmwareFactsFile();
  if (!reading.facts) {
    std::fprintf(stderr, "vornel: wrote %s, but the library will not use it: %s\n", backend::kFirmwareFactsPath,
                 reading.refusal.c_str());
    return 1;
  }
  std::printf("wrote %s: %zu firmware values, firmware area: %s\n", backend::kFirmwareFactsPath, facts.dmi.size(),
              AreaText(facts.area));
  return 0;
}

int Remove() {
  std::string error;
  if (!backend::RemoveFirmwareFactsFile(error)) {
    std::fprintf(stderr, "vornel: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int FactsCommand(int argc, char** argv) {
  if (argc != 2) return UsageError("facts takes one of --write and --remove");
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) return PrintHelp();
  if (std::strcmp(argv[1], "--write") == 0) return Write();
  if (std::strcmp(argv[1], "--remove") == 0) return Remove();
  return UnrecognizedOption(argv[1]);
}

}  // namespace vornel_tool
