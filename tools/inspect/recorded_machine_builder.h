// Turns the operations of a recording into the machine they describe.
#pragma once

#include <vector>

#include "inspect/captured_machine.h"
#include "platform/recording/recording.h"

namespace vornel::inspect {

CapturedMachine BuildCapturedMachine(const std::vector<platform::recording::Event>& events);

}  // namespace vornel::inspect
