// The library's ASCII helpers (text/ascii_text.h) in the Linux backend's namespace: everything
// the backend reads and answers is compared, classified and parsed by them, never by the C
// library's locale-dependent functions.
#pragma once

#include "text/ascii_text.h"

namespace vornel::platform::linux_backend {

using vornel::IsAsciiDigit;
using vornel::IsAsciiHexDigit;
using vornel::IsAsciiSpace;
using vornel::ParseAsciiDecimal;
using vornel::SameNameIgnoringCase;
using vornel::SplitAsciiFields;
using vornel::TrimAsciiSpaceEnd;
using vornel::AsciiHexDigitValue;
using vornel::UpperAscii;

}  // namespace vornel::platform::linux_backend
