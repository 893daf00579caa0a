// The sections of the machine file the writer puts together, one function a section.
#pragma once

#include <string>

#include "inspect/captured_machine.h"

namespace vornel::inspect::sections {

std::string Volumes(const CapturedMachine& m);
std::string Registry(const CapturedMachine& m);
std::string Wmi(const CapturedWmi& wmi);
std::string AdaptersInfo(const CapturedAdapterTable& table);
std::string AdaptersAddresses(const CapturedAdapterTable& table, std::optional<bool> available);
std::string TcpRows(const std::vector<platform::TcpRow>& rows, bool owner);
std::string Devices(const CapturedMachine& m);
std::string PhysicalMemory(const CapturedMachine& m);

}  // namespace vornel::inspect::sections
