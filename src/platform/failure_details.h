// Why a backend's last operation on the calling thread failed, in the platform's own words
// (on Linux "/dev/mem: ENOENT" or "/sys/class/dmi/id/product_serial: EACCES, root only"),
// where the Windows-shaped result alone would not say. Only the recording layer of the
// vornel program asks; a backend without such words has none.
#pragma once

#include <string>

namespace vornel::platform {

class FailureDetails {
 public:
  virtual ~FailureDetails() = default;
  // What the backend noted since the last call, and forgets it; empty when none: a note on
  // the answer itself (where it came from, or why it is empty) for any operation, else for
  // one that `failed` why it failed. Failures a successful operation went past are dropped.
  virtual std::string Take(bool failed) = 0;
  // Told once by the layer that will take the details, before it takes any: until then no
  // one reads them, and a backend may leave out work done only to word them.
  virtual void Listen() noexcept {}
};

}  // namespace vornel::platform
