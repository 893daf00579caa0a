// The text put in place of a value that cannot be read.
#pragma once

namespace vornel {

inline constexpr char LimitsOfAuthority[] = "LimitsOfAuthority";

}  // namespace vornel
