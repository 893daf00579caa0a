// Current() of the programs that explain and capture: the build's backend with every area
// behind its recording decorator, and the core's source notes filed in the same log.
#include "platform/platform.h"
#include "platform/recording/areas.h"
#include "platform/recording/recording.h"

namespace vornel::platform {
namespace recording {
namespace {

class Notes : public SourceNotes {
 public:
  void Tried(const char* source, bool answered) override {
    Event event("source");
    event.Text("name", source != nullptr ? source : "").Bool("answered", answered);
    Record(std::move(event));
  }
};

}  // namespace

SourceNotes& RecordedNotes() {
  static Notes notes;
  return notes;
}

}  // namespace recording

Platform& Current() {
  static Platform platform = [] {
    Platform& backend = Backend();
    Platform recorded{recording::RecordedKernel(backend.kernel),       recording::RecordedRegistry(backend.registry),
                      recording::RecordedCom(backend.com),             recording::RecordedWmi(backend.wmi),
                      recording::RecordedIpHelper(backend.ipHelper),   recording::RecordedSockets(backend.sockets),
                      recording::RecordedDeviceIo(backend.deviceIo),   recording::RecordedFirmware(backend.firmware),
                      recording::RecordedIoPorts(backend.ioPorts),     recording::RecordedProcessor(backend.processor),
                      recording::RecordedLibraries(backend.libraries), recording::RecordedResources(backend.resources),
                      &recording::RecordedNotes(),                     backend.failureDetails};
    recording::TakeDetailsFrom(backend.failureDetails);
    return recorded;
  }();
  return platform;
}

}  // namespace vornel::platform
