// vornel_win32_backend_host: checks the Windows backend's areas against Windows (Wine) itself
// and against the prefix the test script prepared.
//
//   vornel_win32_backend_host --label TEXT --serial HEX --drives C:=3,D:=3,E:=5
//                             --companion PATH --answer TEXT --ini PATH
//   vornel_win32_backend_host --cut-section PATH
//   vornel_win32_backend_host --reported-9x
//
// The other forms only run one case of fault_checks.cpp: a physical-memory section whose file
// the script cuts short, and the Windows 9x methods in a host told it runs on Windows 98.
//
// Prints one line per failed check and a summary; exits 1 on any failure.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../common/check.h"
#include "backend_checks.h"

namespace {

// "C:=3,D:=3" -> {"C:\\", 3}, {"D:\\", 3}
std::vector<backend_host::DriveExpectation> ParseDrives(const std::string& text) {
  std::vector<backend_host::DriveExpectation> drives;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(start, end - start);
    const std::size_t equals = item.find('=');
    if (equals != std::string::npos) {
      drives.push_back({item.substr(0, equals) + "\\", static_cast<unsigned>(std::atoi(item.c_str() + equals + 1))});
    }
    start = end + 1;
  }
  return drives;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--cut-section") == 0) return backend_host::RunCutSectionCase(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "--reported-9x") == 0) return backend_host::RunReportedWindows9xCase();
  backend_host::Expectations expected;
  if (argc % 2 != 1) {
    std::fprintf(stderr, "vornel_win32_backend_host: options come in pairs\n");
    return 2;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const std::string value = argv[i + 1];
    if (option == "--label") {
      expected.label = value;
    } else if (option == "--serial") {
      expected.serial = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 16));
    } else if (option == "--drives") {
      expected.drives = ParseDrives(value);
    } else if (option == "--companion") {
      expected.companionPath = value;
    } else if (option == "--answer") {
      expected.companionAnswer = value;
    } else if (option == "--ini") {
      expected.iniPath = value;
    } else {
      std::fprintf(stderr, "vornel_win32_backend_host: unknown option %s\n", option.c_str());
      return 2;
    }
  }
  backend_host::CheckKernel(expected);
  backend_host::CheckRegistry();
  backend_host::CheckCom();
  backend_host::CheckProcessor();
  backend_host::CheckLibraries(expected);
  backend_host::CheckResources(expected);
  backend_host::CheckDevices();
  backend_host::CheckSectionViews();
  backend_host::CheckFaultGuard();
  return wine_check::Finish("backend");
}
