// The Linux backend's words for a failure: the path as the machine names it, errno's name,
// "root only" and "not a regular file", kept for the operation that failed only, and a note
// on an answer kept whether the operation failed or not.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "backend_test_support.h"
#include "platform/linux/failure_detail.h"

namespace vornel {
namespace {

using namespace platform::linux_backend;
using test::ScopedTreeRoot;
using test::TempDir;

TEST(LinuxFailureDetail, OpensThatFailSayWhyInLinuxWords) {
  TempDir root;
  root.Write("sys/class/dmi/id/bios_date", "12/30/2019\n");
  root.Write("sys/class/dmi/id/product_serial", "S\n");
  ::chmod((root.Path() + "/sys/class/dmi/id/product_serial").c_str(), 0400);
  ASSERT_EQ(::mkfifo((root.Path() + "/sys/class/dmi/id/board_name").c_str(), 0644), 0);
  ScopedTreeRoot scope(root.Path());
  LinuxFailureDetails details;
  details.Take(true);

  EXPECT_FALSE(ReadTreeAttribute("/sys/class/dmi/id/product_name"));
  EXPECT_EQ(details.Take(true), "/sys/class/dmi/id/product_name: ENOENT") << "the fixture root is not shown";
  EXPECT_FALSE(ReadTreeAttribute("/sys/class/dmi/id/board_name"));
  EXPECT_EQ(details.Take(true), "/sys/class/dmi/id/board_name: not a regular file");
  EXPECT_FALSE(ReadTreeAttribute("/sys/class/dmi/id/bios_date/x"));
  EXPECT_EQ(details.Take(true), "/sys/class/dmi/id/bios_date/x: ENOTDIR");
  // The root-only text, for a file of root's that others may not read (what an unprivileged
  // user's EACCES on it means).
  EXPECT_EQ(FileFailureText(root.Path() + "/sys/class/dmi/id/product_serial", EACCES),
            ::geteuid() == 0 ? "/sys/class/dmi/id/product_serial: EACCES, root only"
                             : "/sys/class/dmi/id/product_serial: EACCES");
  EXPECT_EQ(FileFailureText(root.Path() + "/sys/class/dmi/id/bios_date", EACCES), "/sys/class/dmi/id/bios_date: EACCES");
  EXPECT_EQ(ErrnoName(4242), "errno 4242");
}

TEST(LinuxFailureDetail, AFailureOutlivesNoOperationAndANoteOnTheAnswerStays) {
  LinuxFailureDetails details;
  NoteFailure("/dev/sda: EACCES");
  EXPECT_EQ(details.Take(false), "") << "a failure the operation went past is dropped";
  EXPECT_EQ(details.Take(true), "") << "and forgotten";
  NoteFailure("/dev/mem: ENOENT");
  NoteAnswer("/dev/mem: ENOENT; taken from the firmware facts file");
  EXPECT_EQ(details.Take(false), "/dev/mem: ENOENT; taken from the firmware facts file");
  EXPECT_EQ(details.Take(true), "");
  NoteFailure(std::string(2000, 'x'));  // cut, never written past its buffer
  EXPECT_EQ(details.Take(true).size(), 511u);
}

}  // namespace
}  // namespace vornel
