// The per-thread failure detail of the Linux backend.
#include "platform/linux/failure_detail.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/linux/file_tree.h"

namespace vornel::platform::linux_backend {
namespace {

// Keeps two short texts per thread, one on the latest failure and one on the current answer, and
// builds the wording for failed files. Sources write through the Note functions;
// LinuxFailureDetails::Take hands one text to the reader and clears both, so nothing leaks into
// the next operation. The buffers are fixed arrays, so storing a finished text allocates nothing.
// Only the flag set by Listen is shared between threads.
constexpr std::size_t kDetailSize = 512;
thread_local char t_detail[kDetailSize];
thread_local char t_answer[kDetailSize];
std::atomic<bool> g_heard{false};  // a reader of the details has said so

void Copy(char* to, const std::string& text) noexcept {
  // Longer texts are cut to 511 bytes, leaving room for the terminator.
  const std::size_t length = std::min(text.size(), kDetailSize - 1);
  std::memcpy(to, text.data(), length);
  to[length] = '\0';
}

struct ErrnoNameEntry {
  int error;
  const char* name;
};

constexpr ErrnoNameEntry kErrnoNames[] = {
    {EPERM, "EPERM"},       {ENOENT, "ENOENT"},     {EIO, "EIO"},          {ENXIO, "ENXIO"},
    {EBADF, "EBADF"},       {EAGAIN, "EAGAIN"},     {ENOMEM, "ENOMEM"},    {EACCES, "EACCES"},
    {EFAULT, "EFAULT"},     {EBUSY, "EBUSY"},       {EEXIST, "EEXIST"},    {ENODEV, "ENODEV"},
    {ENOTDIR, "ENOTDIR"},   {EISDIR, "EISDIR"},     {EINVAL, "EINVAL"},    {ENFILE, "ENFILE"},
    {EMFILE, "EMFILE"},     {ENOTTY, "ENOTTY"},     {EFBIG, "EFBIG"},      {ENOSPC, "ENOSPC"},
    {EROFS, "EROFS"},       {ENAMETOOLONG, "ENAMETOOLONG"}, {ENOSYS, "ENOSYS"}, {ELOOP, "ELOOP"},
    {ENODATA, "ENODATA"},   {EOPNOTSUPP, "EOPNOTSUPP"}, {ETIMEDOUT, "ETIMEDOUT"}, {ENOMEDIUM, "ENOMEDIUM"},
    {EOVERFLOW, "EOVERFLOW"},
};

// The path as the machine names it: the file-tree root of a test taken off.
std::string MachinePath(const std::string& realPath) {
  std::string root = FileTreeRoot();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  // The character after the root must be a slash, so root "/tmp/t" turns "/tmp/t/dev/mem" into
  // "/dev/mem" but leaves "/tmp/tree/x" alone.
  if (root != "/" && realPath.compare(0, root.size(), root) == 0 && realPath.size() > root.size() &&
      realPath[root.size()] == '/') {
    return realPath.substr(root.size());
  }
  return realPath;
}

// Whether the file is root's and nobody else may read it (product_serial, /dev/mem).
bool RootOnly(const std::string& realPath) {
  struct stat info;
  // stat needs no read permission on the file itself, so it can still answer after an open was
  // refused. It may overwrite errno.
  return ::stat(realPath.c_str(), &info) == 0 && info.st_uid == 0 && (info.st_mode & S_IROTH) == 0;
}

}  // namespace

void NoteFailure(const std::string& detail) noexcept { Copy(t_detail, detail); }

void NoteAnswer(const std::string& note) noexcept { Copy(t_answer, note); }

std::string ErrnoName(int error) {
  for (const ErrnoNameEntry& entry : kErrnoNames) {
    if (entry.error == error) return entry.name;
  }
  return "errno " + std::to_string(error);
}

std::string FileFailureText(const std::string& realPath, int error) {
  std::string text = MachinePath(realPath) + ": " + ErrnoName(error);
  if ((error == EACCES || error == EPERM) && RootOnly(realPath)) text += ", root only";
  return text;
}

void NoteFileFailure(const std::string& realPath, int error) noexcept {
  try {
    NoteFailure(FileFailureText(realPath, error));
  } catch (...) {
    // Building the text can throw for lack of memory. Clearing the buffer then keeps an older
    // failure from being reported as this one.
    t_detail[0] = '\0';
  }
}

void NoteNotRegularFile(const std::string& realPath) noexcept {
  try {
    NoteFailure(MachinePath(realPath) + ": not a regular file");
  } catch (...) {
    t_detail[0] = '\0';
  }
}

std::string TakeFailureDetail() {
  std::string detail(t_detail);
  t_detail[0] = '\0';
  return detail;
}

// Relaxed order is enough because the flag publishes no other data.
bool FailureDetailsHeard() noexcept { return g_heard.load(std::memory_order_relaxed); }

void LinuxFailureDetails::Listen() noexcept { g_heard.store(true, std::memory_order_relaxed); }

std::string LinuxFailureDetails::Take(bool failed) {
  // An answer note wins whether or not the operation failed. The failure text is used only when it
  // did: if one source failed but a fallback succeeded without a note, the result is empty and the
  // stale detail is dropped below.
  std::string detail = t_answer[0] != '\0' ? std::string(t_answer) : failed ? std::string(t_detail) : std::string();
  t_answer[0] = '\0';
  t_detail[0] = '\0';
  return detail;
}

}  // namespace vornel::platform::linux_backend
