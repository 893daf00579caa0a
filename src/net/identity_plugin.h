// The companion library: a host may ship one beside the library to answer the MAC list and
// the disk serial in place of the library's own probes.
#pragma once

#include <cstddef>
#include <string>

namespace vornel {

constexpr int kPluginFieldMacList = 3;
constexpr int kPluginFieldDiskSerial = 4;

// The companion's answer buffer: the companion is told about 4000 bytes; one more byte stays
// zero so that an answer without a terminator ends after 4000 bytes.
constexpr std::size_t kPluginAnswerSize = 4000;

// Loads the companion, asks it once, releases it and returns 1 with `text` set to the chosen
// field when that field is non-empty. On 0 the text is unchanged, or empty when the field
// was a single space.
int QueryIdentityPlugin(std::string& text, int field);

// The answer half of QueryIdentityPlugin: takes field `field` (1 to 5) out of a companion's
// answer text, with the same results.
int TakePluginAnswerField(const std::string& answer, std::string& text, int field);

}  // namespace vornel
