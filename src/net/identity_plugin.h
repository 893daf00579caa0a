// The companion library: a host may ship one beside the library to answer the MAC list and
// the disk serial in place of the library's own probes.
#pragma once

#include <string>

namespace vornel {

constexpr int kPluginFieldMacList = 3;
constexpr int kPluginFieldDiskSerial = 4;

// Loads the companion, asks it once, releases it and returns 1 with `text` set to the chosen
// field when that field is non-empty. On 0 the text is unchanged, or empty when the field
// was a single space.
int QueryIdentityPlugin(std::string& text, int field);

}  // namespace vornel
