// Writes a captured machine as a machine file for vornel-sim.
#pragma once

#include <string>

#include "inspect/captured_machine.h"

namespace vornel::inspect {

// The machine file's text: one JSON object, texts written byte for byte (U+0000..U+00FF).
// `facts`: the library's answers by fact key, written as the "facts" field when not empty.
std::string WriteMachineFile(const CapturedMachine& machine, const std::string& comment,
                             const std::vector<std::pair<std::string, std::string>>& facts = {});

// A JSON string for bytes: printable ASCII as it stands (with \" and \\), every other byte as
// \u00XX, so a byte never depends on a code page.
std::string Quote(const std::string& bytes);
std::string Hex32(std::uint32_t value);
std::string LowerHex(const Bytes& bytes);

}  // namespace vornel::inspect
