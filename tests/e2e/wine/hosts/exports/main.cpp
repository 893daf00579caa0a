// vornel_wine_host: a host program that loads VornelDll.dll the way applications do and checks
// one case of its behaviour under Wine.
//
//   vornel_wine_host CASE [--library NAME-OR-PATH] [--disk TEXT] [--macs TEXT] [--version X.Y.Z]
//
// CASE is calling, transfer, identity (Wine's WMI provider turned off), identity-wmi,
// companion (--disk and --macs: the companion answer this layout must give; none: no
// companion may answer) or version (--version: the version its resource must carry). The
// library is loaded by the name VornelDll.dll unless --library says otherwise. Prints one line per failed check and a summary; exits 1 on any failure.
#include <cstdio>
#include <cstring>
#include <string>

#include "../common/check.h"
#include "cases.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: vornel_wine_host CASE [--library NAME-OR-PATH] [--disk TEXT] [--macs TEXT] [--version X.Y.Z]\n");
    return 2;
  }
  if (argc % 2 != 0) {
    std::fprintf(stderr, "vornel_wine_host: options come in pairs\n");
    return 2;
  }
  const std::string caseName = argv[1];
  std::string library = "VornelDll.dll";
  std::string disk;
  std::string macs;
  std::string version;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--library") == 0) {
      library = argv[i + 1];
    } else if (std::strcmp(argv[i], "--disk") == 0) {
      disk = argv[i + 1];
    } else if (std::strcmp(argv[i], "--macs") == 0) {
      macs = argv[i + 1];
    } else if (std::strcmp(argv[i], "--version") == 0) {
      version = argv[i + 1];
    } else {
      std::fprintf(stderr, "vornel_wine_host: unknown option %s\n", argv[i]);
      return 2;
    }
  }

  wine_host::VornelDll dll;
  if (!dll.Load(library) || !dll.ResolveAll()) return wine_check::Finish(caseName.c_str());

  if (caseName == "calling") {
    wine_host::CheckCallingConvention(dll);
  } else if (caseName == "transfer") {
    wine_host::CheckTransferRule(dll);
  } else if (caseName == "identity") {
    wine_host::CheckSystemIdentity(dll, false);
  } else if (caseName == "identity-wmi") {
    wine_host::CheckSystemIdentity(dll, true);
  } else if (caseName == "companion") {
    wine_host::CheckCompanion(dll, disk, macs);
  } else if (caseName == "version") {
    wine_host::CheckVersionResource(dll, version);
  } else {
    std::fprintf(stderr, "vornel_wine_host: unknown case %s\n", caseName.c_str());
    return 2;
  }
  return wine_check::Finish(caseName.c_str());
}
