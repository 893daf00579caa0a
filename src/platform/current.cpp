// The platform of every build but the vornel program's: the build's backend itself, with no
// recording layer and no notes.
#include "platform/platform.h"

namespace vornel::platform {

Platform& Current() { return Backend(); }

}  // namespace vornel::platform
