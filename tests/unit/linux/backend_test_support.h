// Helpers of the Linux backend tests: a temporary directory, small files in it, and a scope
// that points the backend at a fixture tree.
#pragma once

#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/linux/file_tree.h"

namespace vornel::test {

inline const std::string kFixtures = VORNEL_LINUX_FIXTURES;
inline const std::string kTestFiles = VORNEL_LINUX_TEST_FILES;

// Points the backend at `root` for the scope's life, then back at "/".
class ScopedTreeRoot {
 public:
  explicit ScopedTreeRoot(const std::string& root) { platform::linux_backend::SetFileTreeRoot(root); }
  ~ScopedTreeRoot() { platform::linux_backend::SetFileTreeRoot("/"); }
  ScopedTreeRoot(const ScopedTreeRoot&) = delete;
  ScopedTreeRoot& operator=(const ScopedTreeRoot&) = delete;
};

// A fresh directory removed with everything in it at the end of the scope.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/vornel-linux-test-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
  }
  ~TempDir() {
    ::nftw(
        m_path.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return m_path; }

  // Writes `content` at `relative` (directories made as needed); returns the full path.
  std::string Write(const std::string& relative, const std::string& content) const {
    MakeParents(relative);
    const std::string full = m_path + "/" + relative;
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + full);
    return full;
  }
  std::string Write(const std::string& relative, const std::vector<unsigned char>& bytes) const {
    return Write(relative, std::string(bytes.begin(), bytes.end()));
  }

  void Link(const std::string& relative, const std::string& target) const {
    MakeParents(relative);
    if (::symlink(target.c_str(), (m_path + "/" + relative).c_str()) != 0) throw std::runtime_error("symlink failed");
  }

 private:
  void MakeParents(const std::string& relative) const {
    for (std::size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1)) {
      ::mkdir((m_path + "/" + relative.substr(0, slash)).c_str(), 0755);
    }
  }
  std::string m_path;
};

inline std::vector<unsigned char> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace vornel::test
