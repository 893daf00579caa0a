// `explain` and `capture`: both read every fact through the core linked into the program
// while the recording layer files what the platform answered.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vornel::inspect {

// The explanation of every fact: the sources tried in order, the one that answered, and for
// each earlier one the platform call that failed and its result.
std::string Explain();

struct CaptureOptions {
  bool mask = false;
  std::vector<std::uint8_t> key;  // the masking key (random per capture unless kept in a file)
  std::string comment;
};

// This machine as the library saw it, as a machine file for vornel-sim.
std::string Capture(const CaptureOptions& options);

}  // namespace vornel::inspect
