// Random bytes from getrandom(2); a kept key file created with mode 0600 and read back only
// when it is still a regular file of the user's own that no one else may read or change; a
// machine file written to a temporary file of mode 0600 and renamed into place.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "inspect/mask_key.h"
#include "random_key.h"

namespace vornel_tool {
namespace {

// Closes the descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : m_fd(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  int Get() const { return m_fd; }
  bool Close() {
    const int fd = m_fd;
    m_fd = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int m_fd;
};

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

std::string Reason(const std::string& path, const char* what) { return path + ": " + what + ": " + std::strerror(errno); }

}  // namespace

bool RandomBytes(std::size_t count, std::vector<std::uint8_t>& bytes, std::string& error) {
  bytes.assign(count, 0);
  std::size_t filled = 0;
  while (filled < count) {
    const ssize_t got = getrandom(bytes.data() + filled, count - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      error = "the system gives no random bytes";
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

bool WritePrivateFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
  Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (file.Get() < 0) {
    error = Reason(path, "cannot be created");
    return false;
  }
  if (!WriteAll(file.Get(), bytes.data(), bytes.size()) || !file.Close()) {
    error = Reason(path, "cannot be written");
    return false;
  }
  return true;
}

bool ReplacePrivateFile(const std::string& path, const std::string& text, std::string& error) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temporary = (slash == std::string::npos ? std::string() : folder) + "." + name + ".XXXXXX";
  // mkstemp creates the file new (O_EXCL) with mode 0600, whatever the umask.
  Descriptor file(::mkstemp(temporary.data()));
  if (file.Get() < 0) {
    error = Reason(path, "no temporary file can be created beside it");
    return false;
  }
  const bool written = WriteAll(file.Get(), text.data(), text.size()) && ::fsync(file.Get()) == 0;
  if (!written || !file.Close() || ::rename(temporary.c_str(), path.c_str()) != 0) {
    error = Reason(path, "cannot be written");
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace vornel_tool

namespace vornel::inspect {

KeyFile ReadKeyFile(const std::string& path, std::vector<std::uint8_t>& key, std::string& error) {
  // O_NOFOLLOW: a symbolic link at the path is refused, not followed; O_NONBLOCK: opening a
  // FIFO does not wait for a writer. What the file is comes from the open descriptor.
  vornel_tool::Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.Get() < 0) {
    if (errno == ENOENT) return KeyFile::Missing;
    error = errno == ELOOP ? path + ": a symbolic link; a key file is a regular file of the user's own"
                           : vornel_tool::Reason(path, "cannot be opened");
    return KeyFile::Unusable;
  }
  struct stat facts {};
  if (::fstat(file.Get(), &facts) != 0) {
    error = vornel_tool::Reason(path, "cannot be examined");
    return KeyFile::Unusable;
  }
  KeyFileFacts seen;
  seen.regular = S_ISREG(facts.st_mode);
  seen.ownedByUser = facts.st_uid == ::geteuid();
  seen.sharedWithOthers = (facts.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)) != 0;
  seen.size = static_cast<std::uint64_t>(facts.st_size);
  error = KeyFileRefusal(path, seen);
  if (!error.empty()) return KeyFile::Unusable;
  key.assign(kMaskKeySize, 0);
  std::size_t filled = 0;
  while (filled < key.size()) {
    const ssize_t got = ::read(file.Get(), key.data() + filled, key.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      error = path + ": cannot be read whole";
      return KeyFile::Unusable;
    }
    filled += static_cast<std::size_t>(got);
  }
  return KeyFile::Read;
}

}  // namespace vornel::inspect
