// The file tree the Linux backend reads its machine facts from (/sys, /proc, /dev/disk,
// /run/udev), under a root that is "/" on a real machine and a fixture directory in tests,
// and the owning wrappers for the descriptors the backend opens.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vornel::platform::linux_backend {

// Sets the directory every backend path is read under ("/" by default). Meant for tests; the
// shipped library never calls it, and it is not exported from libvornel.so.
void SetFileTreeRoot(const std::string& root);
std::string FileTreeRoot();

// `path` (absolute, as on a real machine) under the current root.
std::string RootedPath(const std::string& path);

// Closes the file descriptor it owns.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : m_fd(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      m_fd = other.Release();
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return m_fd; }
  bool Valid() const { return m_fd >= 0; }
  int Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
  }
  void Reset() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

 private:
  int m_fd = -1;
};

// Closes the directory stream it owns.
class UniqueDir {
 public:
  explicit UniqueDir(DIR* dir) : m_dir(dir) {}
  ~UniqueDir() {
    if (m_dir != nullptr) ::closedir(m_dir);
  }
  UniqueDir(const UniqueDir&) = delete;
  UniqueDir& operator=(const UniqueDir&) = delete;
  DIR* Get() const { return m_dir; }

 private:
  DIR* m_dir;
};

// Opens a real path (already rooted) read-only, close-on-exec.
UniqueFd OpenReadOnly(const std::string& realPath, int extraFlags = 0);

// A real path (already rooted) opened without blocking, only when it is a regular file: a
// FIFO, a device or a directory in a source's place is a missing source.
UniqueFd OpenRegularFile(const std::string& realPath);

// Whether the regular file at `path` (under the root) is there but the running user may not
// read it (as product_serial is for anyone but root).
bool TreeFileIsUnreadableByUser(const std::string& path);

// At most `limit` bytes of the regular file at `path` (under the root); nullopt when it is
// not a regular file or cannot be opened or read.
std::optional<std::string> ReadTreeFile(const std::string& path, std::size_t limit = 64 * 1024);
// The same, stopping after the first occurrence of `stopAfter` (kept in the result).
std::optional<std::string> ReadTreeFileUntil(const std::string& path, const std::string& stopAfter,
                                             std::size_t limit = 64 * 1024);

// The first line of a small attribute file (sysfs style), without its line end.
std::optional<std::string> ReadTreeAttribute(const std::string& path);

// The target of the symbolic link at `path` (under the root), as stored in the link.
std::optional<std::string> ReadTreeLink(const std::string& path);

// The entry names of the directory at `path` (under the root) but "." and "..", sorted.
std::vector<std::string> ListTreeDirectory(const std::string& path);

bool TreePathExists(const std::string& path);

// The last component of a path ("../../sda1" -> "sda1").
std::string BaseName(const std::string& path);
// Everything up to and including the last "/" ("/usr/bin/x" -> "/usr/bin/"); empty without one.
std::string DirectoryWithSeparator(const std::string& path);

}  // namespace vornel::platform::linux_backend
