// The cleaning a drive's serial gets before it is reported: white space trimmed from both
// ends and every "=" replaced by the full-width equals sign of code page 936 (0xA3 0xBD).
#pragma once

#include <string>

namespace vornel {

std::string ReplaceEqualsSigns(const std::string& text);
std::string CleanDriveSerial(const std::string& text);  // trimmed, then ReplaceEqualsSigns

}  // namespace vornel
