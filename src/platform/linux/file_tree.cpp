// Root-relative reads of the backend's file tree, with every descriptor owned.
#include "platform/linux/file_tree.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

#include "platform/linux/failure_detail.h"

namespace vornel::platform::linux_backend {
namespace {

// Maps machine paths such as "/sys/block" to a configurable root directory and reads files, links
// and directories there. RootedPath adds the root, and file reads then pass through
// OpenRegularFile and OpenReadOnly, which record why an open failed. The root is shared by all
// threads and guarded by a mutex, so a change affects paths built afterwards, not files already
// open.
std::mutex g_rootMutex;
std::string g_root = "/";

}  // namespace

void SetFileTreeRoot(const std::string& root) {
  std::lock_guard<std::mutex> lock(g_rootMutex);
  g_root = root.empty() ? std::string("/") : root;
}

std::string FileTreeRoot() {
  std::lock_guard<std::mutex> lock(g_rootMutex);
  // Returns a copy made under the lock, so the caller's string stays valid when the root is
  // replaced.
  return g_root;
}

std::string RootedPath(const std::string& path) {
  std::string root = FileTreeRoot();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  // With the default root the path passes through untouched. With root "/t/", "/sys/block" becomes
  // "/t/sys/block" and "sys" becomes "/t/sys".
  if (root == "/") return path;
  if (path.empty() || path[0] != '/') return root + "/" + path;
  return root + path;
}

UniqueFd OpenReadOnly(const std::string& realPath, int extraFlags) {
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor out of programs started by exec, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    fd = ::open(realPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | extraFlags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // Noting the failure may call stat and allocate, either of which can change errno, so it is
    // saved first.
    const int error = errno;
    NoteFileFailure(realPath, error);
    errno = error;  // callers map it to the Windows result
  }
  return UniqueFd(fd);
}

UniqueFd OpenRegularFile(const std::string& realPath) {
  // Never blocking on the open: a FIFO or a device bound over a source would otherwise hang
  // the call for ever.
  UniqueFd fd = OpenReadOnly(realPath, O_NONBLOCK);
  if (!fd.Valid()) return fd;
  struct stat info;
  // The type is taken from the open descriptor, not the path, so it describes the very file that
  // will be read.
  if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    NoteNotRegularFile(realPath);
    return UniqueFd();
  }
  return fd;
}

// True only for an existing regular file whose open is refused for lack of permission; a missing
// file gives false. The attempt also leaves a failure detail behind.
bool TreeFileIsUnreadableByUser(const std::string& path) {
  const std::string real = RootedPath(path);
  struct stat info;
  if (::stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const UniqueFd fd = OpenReadOnly(real, O_NONBLOCK);
  // Relies on OpenReadOnly putting errno back after noting the failure.
  return !fd.Valid() && (errno == EACCES || errno == EPERM);
}

std::optional<std::string> ReadTreeFileUntil(const std::string& path, const std::string& stopAfter,
                                             std::size_t limit) {
  const UniqueFd fd = OpenRegularFile(RootedPath(path));
  if (!fd.Valid()) return std::nullopt;
  std::string content;
  char chunk[4096];
  while (content.size() < limit) {
    // Never asks for more than the limit leaves: with a limit of 5000, the first request is for
    // 4096 bytes and, if that is filled, the next for 904.
    const std::size_t want = std::min(sizeof chunk, limit - content.size());
    const ssize_t got = ::read(fd.Get(), chunk, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      // A read error discards what was gathered, so callers never mistake a partial text for the
      // whole.
      return std::nullopt;
    }
    if (got == 0) break;
    content.append(chunk, static_cast<std::size_t>(got));
    if (!stopAfter.empty()) {
      // Searches the whole content again, not just the new chunk, so a marker split across two
      // reads is still found. The marker itself is kept in the result.
      const std::size_t found = content.find(stopAfter);
      if (found != std::string::npos) {
        content.resize(found + stopAfter.size());
        break;
      }
    }
  }
  return content;
}

std::optional<std::string> ReadTreeFile(const std::string& path, std::size_t limit) {
  return ReadTreeFileUntil(path, std::string(), limit);
}

std::optional<std::string> ReadTreeAttribute(const std::string& path) {
  auto content = ReadTreeFile(path, 4096);
  if (!content) return std::nullopt;
  // Keeps the first line without its line end. An empty file gives an empty string, which differs
  // from nullopt for an unreadable one.
  const std::size_t end = content->find_first_of("\r\n");
  if (end != std::string::npos) content->resize(end);
  return content;
}

std::optional<std::string> ReadTreeLink(const std::string& path) {
  const std::string real = RootedPath(path);
  char target[PATH_MAX];
  const ssize_t length = ::readlink(real.c_str(), target, sizeof target);
  // readlink neither terminates the text nor reports truncation, so a completely filled buffer is
  // treated as cut off.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return std::nullopt;
  return std::string(target, static_cast<std::size_t>(length));
}

std::vector<std::string> ListTreeDirectory(const std::string& path) {
  std::vector<std::string> names;
  const UniqueDir dir(::opendir(RootedPath(path).c_str()));
  // A directory that cannot be opened looks the same as an empty one.
  if (dir.Get() == nullptr) return names;
  while (const dirent* entry = ::readdir(dir.Get())) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  // readdir gives no fixed order; sorting makes results repeatable. The order is by bytes, so
  // "sda10" comes before "sda2".
  std::sort(names.begin(), names.end());
  return names;
}

bool TreePathExists(const std::string& path) {
  struct stat info;
  // stat follows symbolic links, so a dangling link counts as absent.
  return ::stat(RootedPath(path).c_str(), &info) == 0;
}

std::string BaseName(const std::string& path) {
  // Trailing slashes go first, so "/sys/block/sda/" gives "sda"; "/" alone gives an empty name.
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// Keeps the final slash so a file name can be appended directly: "/a/b" gives "/a/", and "b" gives
// an empty string.
std::string DirectoryWithSeparator(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace vornel::platform::linux_backend
