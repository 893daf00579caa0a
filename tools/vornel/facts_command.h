// `vornel facts`: the firmware-facts file that lets every user's library answer what root's
// does. One implementation per platform; Windows has no such file.
#pragma once

namespace vornel_tool {

// vornel facts --write | --remove; the exit status: 0 done, 1 failed, 2 bad arguments.
int FactsCommand(int argc, char** argv);

}  // namespace vornel_tool
