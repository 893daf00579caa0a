// Random bytes from getrandom(2); a kept key file created with mode 0600.
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

#include "random_key.h"

namespace vornel_tool {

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
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = path + ": cannot be created";
    return false;
  }
  const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  const bool closed = close(fd) == 0;
  if (!written || !closed) {
    error = path + ": cannot be written";
    return false;
  }
  return true;
}

}  // namespace vornel_tool
