// The cases of the exports host, each run on a library already loaded and resolved.
#pragma once

#include <string>

#include "vornel_exports.h"

namespace wine_host {

// Second names resolve to their main entries; every export removes exactly its arguments.
void CheckCallingConvention(const VornelDll& dll);
// The transfer rule on real results of every export.
void CheckTransferRule(const VornelDll& dll);
// The system identity texts against what the host reads itself. `withWmi`: Wine's WMI
// provider is present, so the texts WMI has come from it.
void CheckSystemIdentity(const VornelDll& dll, bool withWmi);
// The disk serial and MAC list against the companion answer expected in this layout; empty
// expectations mean no companion may be consulted.
void CheckCompanion(const VornelDll& dll, const std::string& expectedDisk, const std::string& expectedMacs);

// The DLL's version resource: file and product version `expectedVersion` ("MAJOR.MINOR.PATCH")
// in both the fixed part and the texts, and a description.
void CheckVersionResource(const VornelDll& dll, const std::string& expectedVersion);

}  // namespace wine_host
