// Which library files the Linux backend agrees to load, and the reason it gives for each one
// it refuses (what `vornel explain` shows for a companion that counts as missing).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "backend_test_support.h"
#include "platform/linux/failure_detail.h"
#include "platform/linux/libraries.h"

namespace vornel {
namespace {

namespace lb = platform::linux_backend;
using test::TempDir;

// The expected refusals below spell this number out as "uid 65534", so a change here has to be
// made in those strings too.
constexpr uid_t kOtherUser = 65534;

// One library file in one directory. `libraryOwner` goes to the check as its second argument, and
// its presence shows in the refusal text: with owner 0 the message ends in "(uid 0)", with nullopt
// that part is absent.
struct Layout {
  mode_t directoryMode;
  mode_t fileMode;
  bool fileOfOtherUser;
  bool directoryOfOtherUser;
  std::optional<uid_t> libraryOwner;
  const char* refusal;  // nullptr: loaded
};

TEST(LinuxLibraryTrust, EachConditionRefusedInTurn) {
  // Each refused row departs from a neighbouring loaded one by little, so its text can be traced
  // to one cause. Mode 0777 on the directory is refused and 01777 is not, as the sticky bit keeps
  // others from replacing the file; that holds until the directory belongs to a user other than
  // the file's owner.
  const Layout cases[] = {
      {0755, 0755, false, false, std::nullopt, nullptr},
      {0755, 0644, false, false, 0u, nullptr},
      {0755, 0775, false, false, std::nullopt, "writable by its group or by others"},
      {0755, 0757, false, false, std::nullopt, "writable by its group or by others"},
      {0777, 0755, false, false, std::nullopt, "writable by others and not sticky"},
      {0775, 0755, false, false, std::nullopt, nullptr},  // a group-writable directory is not refused
      {01777, 0755, false, false, std::nullopt, nullptr},
      {0755, 0755, true, false, std::nullopt, "owned by uid 65534, neither root nor the owner of this library"},
      {0755, 0755, true, false, 0u, "owned by uid 65534, neither root nor the owner of this library (uid 0)"},
      {0755, 0755, true, false, kOtherUser, nullptr},
      {01777, 0755, false, true, std::nullopt, "writable by others, and owned by another user than the library file"},
      {01777, 0755, true, true, kOtherUser, nullptr},
  };
  for (const auto& c : cases) {
    const bool needsRoot = c.fileOfOtherUser || c.directoryOfOtherUser;
    // Rows are skipped silently here: without root the first seven run and the five that change an
    // owner do not.
    if (needsRoot && ::geteuid() != 0) continue;  // files of another user need root to make
    TempDir dir;
    const std::string file = dir.Write("lib/libOstrevi.so", "not really a library");
    // The modes are set by chmod and not at creation, where the umask would clear bits such as the
    // group write the rows depend on.
    ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
    ASSERT_EQ(::chmod((dir.Path() + "/lib").c_str(), c.directoryMode), 0);
    // A gid of -1 leaves the group unchanged, so the rows vary the owner alone.
    if (c.fileOfOtherUser) ASSERT_EQ(::chown(file.c_str(), kOtherUser, static_cast<gid_t>(-1)), 0);
    if (c.directoryOfOtherUser) ASSERT_EQ(::chown((dir.Path() + "/lib").c_str(), kOtherUser, static_cast<gid_t>(-1)), 0);
    const auto check = lb::OpenTrustedLibraryFile(file, c.libraryOwner);
    // The modes print in decimal: 0755 appears as 493 and 01777 as 1023.
    SCOPED_TRACE(std::to_string(c.directoryMode) + " " + std::to_string(c.fileMode));
    if (c.refusal == nullptr) {
      EXPECT_TRUE(check.fd.Valid()) << check.refusal;
      EXPECT_EQ(check.refusal, "");
    } else {
      EXPECT_FALSE(check.fd.Valid());
      EXPECT_NE(check.refusal.find(c.refusal), std::string::npos) << check.refusal;
    }
  }
}

TEST(LinuxLibraryTrust, WhatIsNoRegularFileOrMissing) {
  TempDir dir;
  dir.Write("real/libOstrevi.so", "x");
  // The link leads to an existing regular file, so the refusal comes from the link itself and not
  // from its target.
  dir.Link("lib/libOstrevi.so", "../real/libOstrevi.so");
  ASSERT_EQ(::mkfifo((dir.Path() + "/fifo").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir((dir.Path() + "/folder").c_str(), 0755), 0);
  const struct {
    std::string path;
    const char* refusal;
  } cases[] = {
      {dir.Path() + "/lib/libOstrevi.so", "a symbolic link"},
      {dir.Path() + "/fifo", "not a regular file"},  // opened without waiting for a writer
      {dir.Path() + "/folder", "not a regular file"},
      {dir.Path() + "/missing.so", ""},
      {dir.Path() + "/no-such-directory/libOstrevi.so", ""},
  };
  for (const auto& c : cases) {
    const auto check = lb::OpenTrustedLibraryFile(c.path, std::nullopt);
    EXPECT_FALSE(check.fd.Valid()) << c.path;
    EXPECT_NE(check.refusal.find(c.refusal), std::string::npos) << c.path << ": " << check.refusal;
    // An empty string is found in any text, so the search above proves nothing for the two missing
    // paths; this line demands that they carry no refusal at all.
    if (*c.refusal == '\0') EXPECT_EQ(check.refusal, "") << c.path;
  }
}

// The reason is the failure detail of the load, which `vornel explain` shows.
TEST(LinuxLibraryTrust, RefusalIsTheLoadsFailureDetail) {
  TempDir dir;
  const std::string file = dir.Write("libOstrevi.so", "x");
  ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
  lb::LinuxLibraries libraries;
  (void)lb::TakeFailureDetail();
  EXPECT_FALSE(libraries.LoadLibraryA(file).has_value());
  // Compared whole, unlike the fragments above: path, reason and outcome in one text.
  EXPECT_EQ(lb::TakeFailureDetail(), file + ": writable by its group or by others: not loaded");
}

}  // namespace
}  // namespace vornel
