// `vornel facts` on Windows: every user reads the firmware's serial through WMI there, so
// there is no firmware-facts file to write.
#include <cstdio>

#include "commands.h"

namespace vornel_tool {

int FactsCommand(int, char**) {
  std::fputs("vornel: facts is for Linux; on Windows every user reads the firmware's serial through WMI\n", stderr);
  return 2;
}

}  // namespace vornel_tool
