// The drives of the Linux backend over fixture trees of SATA, NVMe, virtio and USB disks and a
// disk with no serial: which disk \\.\PhysicalDrive0 names, the storage descriptor it answers
// without opening the disk, and the SMART result block an ATA IDENTIFY answer travels in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "backend_test_support.h"
#include "collector/hardware_collector.h"
#include "platform/linux/ata_identify.h"
#include "platform/linux/disk_identity.h"
#include "platform/platform.h"
#include "platform/scoped.h"
#include "probes/descriptor_string.h"
#include "probes/identify_record.h"
#include "probes/drive_requests.h"

namespace vornel {
namespace {

using platform::linux_backend::AtaRecord;
using test::kFixtures;
using test::ScopedTreeRoot;

const std::string kDisks = kFixtures + "/disks/";

platform::DeviceIo& Devices() { return platform::Current().deviceIo; }

std::uint32_t Get32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// The descriptor string at the offset stored in `field`, or "" for offset 0.
std::string DescriptorText(const std::vector<std::uint8_t>& descriptor, std::size_t field) {
  const std::uint32_t offset = Get32(descriptor, field);
  if (offset == 0) return std::string();
  return std::string(reinterpret_cast<const char*>(descriptor.data() + offset));
}

TEST(LinuxDisks, StorageQueryAnswersTheKernelsSerialForEveryLayout) {
  const struct {
    const char* layout;
    const char* disk;
    const char* serial;  // "" for none
    std::uint32_t busType;
  } cases[] = {
      {"sata", "sda", "S3Z9NB0K123456A", platform::linux_backend::kBusTypeSata},        // udev
      {"nvme", "nvme0n1", "S4EWNX0R123456", platform::linux_backend::kBusTypeNvme},     // device/serial
      {"virtio", "vda", "QM00005", platform::linux_backend::kBusTypeVirtual},           // /sys/block/vda/serial
      {"usb", "sdb", "4C530001230517115202", platform::linux_backend::kBusTypeUsb},     // vpd_pg80
      {"noserial", "sda", "", platform::linux_backend::kBusTypeSata},
      {"two", "nvme0n1", "S4EWNX0R123456", platform::linux_backend::kBusTypeNvme},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    ScopedTreeRoot root(kDisks + c.layout);
    ASSERT_FALSE(platform::linux_backend::PhysicalDiskNames().empty());
    EXPECT_EQ(platform::linux_backend::PhysicalDiskNames().front(), c.disk);

    const ScopedDeviceHandle device(Devices().CreateFileA("\\\\.\\PhysicalDrive0", 0, 3));
    ASSERT_TRUE(device);
    const auto answer = Devices().DeviceIoControl(device.Get(), IOCTL_STORAGE_QUERY_PROPERTY, StoragePropertyQuery(),
                                                  kDescriptorBufferSize);
    ASSERT_TRUE(answer.ok);
    ASSERT_EQ(answer.output.size(), kDescriptorBufferSize);
    EXPECT_EQ(Get32(answer.output, 0), 40u);  // Version: sizeof(STORAGE_DEVICE_DESCRIPTOR)
    EXPECT_EQ(DescriptorText(answer.output, 24), c.serial);
    EXPECT_EQ(Get32(answer.output, 28), c.busType);
    EXPECT_EQ(Get32(answer.output, 4), *c.serial ? 40u + std::strlen(c.serial) + 1 : 40u);  // Size

    CHardwareCollector collector;
    EXPECT_EQ(collector.QueryDriveSerialProperty(), *c.serial != '\0');
    EXPECT_STREQ(collector.DriveSerial(), c.serial);
  }
}

TEST(LinuxDisks, DeviceNamesOpenOnlyWhatExists) {
  ScopedTreeRoot root(kDisks + "two");
  const struct {
    const char* name;
    std::uint32_t access;
    bool opens;
  } cases[] = {
      {"\\\\.\\PhysicalDrive0", 0, true},       {"\\\\.\\physicaldrive1", 0, true},  // ASCII case ignored
      {"\\\\.\\PhysicalDrive2", 0, false},      // two disks only (the CD and loop device are none)
      {"\\\\.\\PhysicalDrive", 0, false},       {"\\\\.\\PhysicalDrive0x", 0, false},
      {"\\\\.\\Scsi0:", 0, true},               {"\\\\.\\Scsi1:", 0, false}, {"\\\\.\\Scsi0", 0, false},
      {"\\\\.\\C:", 0, false},
      // Read and write access opens the disk's node, which the fixture does not have.
      {"\\\\.\\PhysicalDrive0", platform::kGenericRead | platform::kGenericWrite, false},
      {"\\\\.\\Scsi0:", platform::kGenericRead | platform::kGenericWrite, false},
  };
  for (const auto& c : cases) {
    const ScopedDeviceHandle device(Devices().CreateFileA(c.name, c.access, 3));
    EXPECT_EQ(static_cast<bool>(device), c.opens) << c.name << " access " << c.access;
  }
}

TEST(LinuxDisks, RequestsANameOnlyHandleCannotAnswerFail) {
  ScopedTreeRoot root(kDisks + "sata");
  const ScopedDeviceHandle device(Devices().CreateFileA("\\\\.\\PhysicalDrive0", 0, 3));
  ASSERT_TRUE(device);
  SmartCommandBlock block{};
  FillIdentifyCommand(block, kIdentifyDeviceCommand, 0);
  const std::vector<std::uint8_t> command(block.begin(), block.begin() + kCommandInputSize);
  const struct {
    std::uint32_t code;
    std::vector<std::uint8_t> input;
    std::uint32_t outputSize;
  } cases[] = {
      {SMART_GET_VERSION, {}, kVersionBlockSize},                 // SMART needs the node
      {SMART_RCV_DRIVE_DATA, command, kResultBlockSize},
      {IOCTL_STORAGE_QUERY_PROPERTY, std::vector<std::uint8_t>(11, 0), kDescriptorBufferSize},  // short query
      {IOCTL_STORAGE_QUERY_PROPERTY, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, kDescriptorBufferSize},  // "exists" query
      {IOCTL_STORAGE_QUERY_PROPERTY, StoragePropertyQuery(), 7},  // smaller than the descriptor header
      {IOCTL_SCSI_MINIPORT, MiniportIdentifyRequest(0), kMiniportBufferSize},  // not a SCSI port
      {0x00070000, {}, 24},
  };
  for (const auto& c : cases) {
    const auto answer = Devices().DeviceIoControl(device.Get(), c.code, c.input, c.outputSize);
    EXPECT_FALSE(answer.ok) << std::hex << c.code;
    EXPECT_EQ(answer.output.size(), c.outputSize);
  }
  EXPECT_FALSE(Devices().DeviceIoControl(0x7777, IOCTL_STORAGE_QUERY_PROPERTY, StoragePropertyQuery(), 100).ok);
}

TEST(LinuxDisks, ADescriptorCutToASmallBufferKeepsItsSizeAndTheCoreReadsNoFurther) {
  ScopedTreeRoot root(kDisks + "sata");
  const ScopedDeviceHandle device(Devices().CreateFileA("\\\\.\\PhysicalDrive0", 0, 3));
  const auto answer = Devices().DeviceIoControl(device.Get(), IOCTL_STORAGE_QUERY_PROPERTY, StoragePropertyQuery(), 48);
  ASSERT_TRUE(answer.ok);
  ASSERT_EQ(answer.output.size(), 48u);
  EXPECT_GT(Get32(answer.output, 4), 48u);   // Size: the whole descriptor
  EXPECT_EQ(Get32(answer.output, 24), 40u);  // the serial starts inside, its NUL lies past the bytes returned
  EXPECT_EQ(DecodeDescriptorString(answer.output, Get32(answer.output, 24), true), "");
}

// A record as a drive sends it: words little-endian, text fields with the first character of
// each pair in the high byte, padded with spaces.
AtaRecord DriveRecord(const std::string& serial, const std::string& revision, const std::string& model) {
  AtaRecord record{};
  const auto put = [&](int firstWord, std::size_t characters, const std::string& text) {
    for (std::size_t i = 0; i < characters; ++i) {
      const char c = i < text.size() ? text[i] : ' ';
      record[2 * firstWord + (i ^ 1)] = static_cast<std::uint8_t>(c);
    }
  };
  record[0] = 0x40;  // word 0: fixed device
  put(10, 20, serial);
  put(23, 8, revision);
  put(27, 40, model);
  record[510] = 0xA5;  // integrity word
  return record;
}

TEST(LinuxAtaIdentify, TheRecordTravelsInTheSmartResultBlockAsWindowsLaysItOut) {
  const AtaRecord record = DriveRecord("  WD-WCAV12345678", "01.01A01", "WDC WD5000AAKX");
  for (const std::uint32_t outputSize : {531u, 548u, 528u}) {
    const std::vector<std::uint8_t> block = platform::linux_backend::SmartResultBlock(record, outputSize);
    ASSERT_EQ(block.size(), outputSize);
    EXPECT_EQ(Get32(block, 0), 512u);                                    // cBufferSize
    for (std::size_t i = 4; i < 16; ++i) EXPECT_EQ(block[i], 0) << i;  // driver status, reserved
    EXPECT_EQ(0, std::memcmp(block.data() + 16, record.data(), 512));
    for (std::size_t i = 528; i < outputSize; ++i) EXPECT_EQ(block[i], 0);
    const IdentifyRecord words = RecordAt(block, kResultRecordOffset);
    EXPECT_EQ(IdentifyWordsToText(words, kSerialFirstWord, kSerialLastWord), "  WD-WCAV12345678");
    EXPECT_EQ(IdentifyWordsToText(words, kRevisionFirstWord, kRevisionLastWord), "01.01A01");
    EXPECT_EQ(IdentifyWordsToText(words, kModelFirstWord, kModelLastWord), "WDC WD5000AAKX");
  }
}

TEST(LinuxAtaIdentify, IdentityStringsInReadingOrderAreTurnedBackIntoDriveOrder) {
  const AtaRecord drive = DriveRecord("S3Z9NB0K123456A", "4B6Q", "Samsung SSD 860");
  // HDIO_GET_IDENTITY's form: the same record with the three text fields in reading order.
  AtaRecord reading = drive;
  for (const auto& field : {std::pair<int, int>{10, 19}, {23, 26}, {27, 46}}) {
    for (int w = field.first; w <= field.second; ++w) std::swap(reading[2 * w], reading[2 * w + 1]);
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&reading[20]), 15), "S3Z9NB0K123456A");
  EXPECT_EQ(platform::linux_backend::DriveOrderStrings(reading), drive);
}

TEST(LinuxAtaIdentify, VersionBlockAndPassThroughCommand) {
  const std::vector<std::uint8_t> version = platform::linux_backend::SmartVersionBlock(0x11, 24);
  ASSERT_EQ(version.size(), 24u);
  EXPECT_EQ(version[3], 0x11);
  EXPECT_EQ(VersionDeviceMap(version), 0x11);
  const auto cdb = platform::linux_backend::AtaPassThroughCdb(0xA1);
  EXPECT_EQ(cdb[0], 0x85);
  EXPECT_EQ(cdb[1], 0x08);  // PIO data-in
  EXPECT_EQ(cdb[2], 0x0E);
  EXPECT_EQ(cdb[6], 1);
  EXPECT_EQ(cdb[14], 0xA1);
}

}  // namespace
}  // namespace vornel

namespace vornel {
namespace {

// The four drive methods of the NT family over a disk whose node opens but answers no ATA
// request (a regular file in the node's place, as a virtio or NVMe node answers none) and
// over the same disk without a node: SMART, the miniport identify and the simple SMART
// request fail either way; the storage query answers the serial the tree holds.
TEST(LinuxDisks, DriveMethodsOverADiskThatAnswersNoAtaRequest) {
  for (const bool withNode : {true, false}) {
    SCOPED_TRACE(withNode ? "node opens" : "no node");
    test::TempDir tree;
    tree.Write("sys/block/sda/serial", "  ZA1B2C3D  \n");
    if (withNode) tree.Write("dev/sda", "not a disk");
    ScopedTreeRoot root(tree.Path());
    CHardwareCollector collector;
    EXPECT_EQ(collector.IdentifyDriveSmart(), 0);
    EXPECT_EQ(collector.IdentifyDriveScsi(), 0);
    EXPECT_FALSE(collector.IdentifyDriveSmartSimple());
    EXPECT_STREQ(collector.DriveSerial(), "");
    EXPECT_TRUE(collector.QueryDriveSerialProperty());
    EXPECT_STREQ(collector.DriveSerial(), "ZA1B2C3D");  // the descriptor's string, trimmed at both ends
    EXPECT_STREQ(collector.DriveModel(), "");
  }
}

}  // namespace
}  // namespace vornel
