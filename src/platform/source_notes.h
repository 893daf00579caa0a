// Notes from the core on the sources of a fact: after each source it tries, the core says
// which source it was and whether it answered. Backends keep no notes; the recording layer of
// the vornel program files the platform calls made since the previous note under the source,
// so `vornel explain` can tell why a fact came from where it did.
#pragma once

namespace vornel::platform {

class SourceNotes {
 public:
  virtual ~SourceNotes() = default;
  // `source` is a constant text naming the source, e.g. "SMART identify".
  virtual void Tried(const char* source, bool answered) = 0;
};

}  // namespace vornel::platform
