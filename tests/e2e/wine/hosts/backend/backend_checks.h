// The checks of the Windows backend itself, run in a host that links the core and the
// backend in, under the Wine prefix the test script prepared.
#pragma once

#include <string>
#include <vector>

namespace backend_host {

struct DriveExpectation {
  std::string root;  // "C:\\"
  unsigned type;     // GetDriveTypeA's answer
};

struct Expectations {
  std::string label;                     // drive C's label
  unsigned serial = 0;                   // drive C's volume serial
  std::vector<DriveExpectation> drives;  // every drive, in order
  std::string companionPath;             // the companion beside this host (full path)
  std::string companionAnswer;           // what its entry writes
  std::string iniPath;                   // the file embedded as VORNEL_INI
};

void CheckKernel(const Expectations& expected);
void CheckRegistry();
void CheckCom();
void CheckProcessor();
void CheckLibraries(const Expectations& expected);
void CheckResources(const Expectations& expected);
void CheckDevices();
void CheckSectionViews();
void CheckFaultGuard();
// Holds a physical-memory section over the file `path` until the test script has cut the
// file, then reads it; the case's exit code.
int RunCutSectionCase(const std::string& path);
// Runs the Windows 9x methods in a host the system reports Windows 9x to; the exit code.
int RunReportedWindows9xCase();

}  // namespace backend_host
