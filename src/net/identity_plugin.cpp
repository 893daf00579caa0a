// The companion library reader. This build does not consult a companion yet.
#include "net/identity_plugin.h"

namespace vornel {

int QueryIdentityPlugin(std::string& /*text*/, int /*field*/) { return 0; }

}  // namespace vornel
