// The Linux backend's words for why a source gave up, kept per thread for the recording layer
// of the vornel program: the path as on the machine and errno's name ("/dev/mem: ENOENT"),
// "root only" where only root may read the file, "not a regular file", or a text of the
// source's own. Noting never throws; the shipped library pays a short text on a failure and
// nothing on success.
#pragma once

#include <string>

#include "platform/failure_details.h"

namespace vornel::platform::linux_backend {

// Replaces the calling thread's failure detail.
void NoteFailure(const std::string& detail) noexcept;
// A note on the answer the current operation gives, failed or not: where it came from, or
// why it is empty ("product_serial: EACCES, root only; taken from the firmware facts file").
void NoteAnswer(const std::string& note) noexcept;
// "PATH: ENAME" for an open or read of `realPath` (under the file-tree root) that failed
// with `error`, with ", root only" when root alone may read the file.
void NoteFileFailure(const std::string& realPath, int error) noexcept;
// "PATH: not a regular file" for a FIFO, device or directory in a source's place.
void NoteNotRegularFile(const std::string& realPath) noexcept;
// The text of NoteFileFailure, without noting it.
std::string FileFailureText(const std::string& realPath, int error);
// errno's symbolic name ("ENOENT"), or "errno N".
std::string ErrnoName(int error);
// The calling thread's failure detail, forgotten once taken.
std::string TakeFailureDetail();

// Whether a layer that reads the details has said so (the recording layer of the vornel
// program); never in the shipped library.
bool FailureDetailsHeard() noexcept;

class LinuxFailureDetails : public FailureDetails {
 public:
  std::string Take(bool failed) override;
  void Listen() noexcept override;
};

}  // namespace vornel::platform::linux_backend
