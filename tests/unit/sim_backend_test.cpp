// The simulated backend answers as Windows does: registry buffer sizes, drive request bytes,
// adapter-table sizes, TCP tables, WMI stages and enumerators, COM counting, sockets,
// libraries, resources and firmware. Each test installs a machine for its own scope.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "vornel/vornel.h"
#include "wmi/wmi_snapshot.h"

namespace vornel {
namespace {

using platform::Current;

// A parse failure is reported with the parser's own error text and a default machine is returned,
// so the test runs on but is already marked as failed. EXPECT is used because the ASSERT macros of
// gtest need a function that returns void.
sim::Machine MachineFrom(const std::string& json) {
  sim::MachineResult result = sim::ParseMachine(json);
  EXPECT_TRUE(result.machine.has_value()) << result.error;
  return result.machine ? *result.machine : sim::Machine{};
}

// Puts four bytes together with the lowest first, so 00 02 00 00 gives 0x200, or 512. There is no
// bounds check: the caller must know that offset + 3 lies inside the vector. The top byte is cast
// to unsigned before its shift, because a set high bit would otherwise land in the sign bit of an
// int.
std::uint32_t Get32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) |
         (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

TEST(SimRegistryTest, BufferSizesAsWindows) {
  // The text is a raw string, so the doubled backslashes are JSON escapes for single ones. The key
  // path carries no hive name; the test finds it under kLocalMachineKey.
  sim::ScopedMachine machine(MachineFrom(R"({"registry": {"HARDWARE\\DESCRIPTION\\System":
      {"SystemBiosDate": {"sz": "01/15/2019"}, "D": {"dword": 7}, "B": {"bin": ""}}}})"));
  auto& registry = Current().registry;
  // The path differs in case from the one the machine lists, so this open also proves that key
  // names are matched without regard to case. The value name gets the same treatment below.
  const auto key = registry.RegOpenKeyExA(platform::kLocalMachineKey, "hardware\\description\\SYSTEM", platform::kKeyRead);
  ASSERT_TRUE(key.has_value());

  // Ten bytes are one short of the text and its terminator: ERROR_MORE_DATA with the size.
  platform::RegistryValue small = registry.RegQueryValueExA(*key, "SystemBiosDate", 10);
  EXPECT_EQ(platform::kErrorMoreData, small.status);
  EXPECT_EQ(11u, small.dataSize);
  // A refused read hands over no partial bytes; the caller has to come back with a buffer of the
  // reported size.
  EXPECT_TRUE(small.data.empty());
  platform::RegistryValue whole = registry.RegQueryValueExA(*key, "systembiosdate", 11);
  EXPECT_EQ(platform::kErrorSuccess, whole.status);
  EXPECT_EQ(platform::kRegSz, whole.type);
  // The length 11 takes in the literal's own NUL, so the comparison fails if the backend leaves
  // the terminator out of the data.
  EXPECT_EQ(std::string("01/15/2019", 11), std::string(whole.data.begin(), whole.data.end()));

  const platform::RegistryValue dword = registry.RegQueryValueExA(*key, "D", 260);
  EXPECT_EQ(platform::kRegDword, dword.type);
  // A dword comes back as four bytes with the lowest first, whatever the buffer size of 260
  // offered.
  EXPECT_EQ((std::vector<std::uint8_t>{7, 0, 0, 0}), dword.data);
  EXPECT_EQ(platform::kErrorSuccess, registry.RegQueryValueExA(*key, "B", 0).status);  // an empty value fits
  EXPECT_EQ(platform::kErrorFileNotFound, registry.RegQueryValueExA(*key, "Missing", 260).status);
  registry.RegCloseKey(*key);
  EXPECT_EQ(0, sim::CountOpenResources().registryKeys);
  // A closed key is no key.
  EXPECT_EQ(6u, registry.RegQueryValueExA(*key, "D", 260).status);
}

TEST(SimRegistryTest, RelativeOpensAndIntermediateKeys) {
  sim::ScopedMachine machine(MachineFrom(R"({"registry": {
      "System\\CurrentControlSet\\Control\\Network\\{C}\\{A}\\Connection": {"PnpInstanceID": {"sz": "PCI\\VEN_8086"}}}})"));
  auto& registry = Current().registry;
  const auto klass = registry.RegOpenKeyExA(platform::kLocalMachineKey, "System\\CurrentControlSet\\Control\\Network\\{C}",
                                            platform::kKeyRead);
  ASSERT_TRUE(klass.has_value());  // a key above a listed key exists
  const auto connection = registry.RegOpenKeyExA(*klass, "{A}\\Connection", platform::kKeyRead);
  ASSERT_TRUE(connection.has_value());
  EXPECT_EQ(platform::kErrorSuccess, registry.RegQueryValueExA(*connection, "PnpInstanceID", 260).status);
  // Being above a listed key is what makes an unlisted key exist. Nothing is listed at or below
  // {B}, so it is missing, and a relative path that starts with a backslash is refused even though
  // {A} itself exists.
  EXPECT_FALSE(registry.RegOpenKeyExA(*klass, "{B}\\Connection", platform::kKeyRead).has_value());
  EXPECT_FALSE(registry.RegOpenKeyExA(*klass, "\\{A}", platform::kKeyRead).has_value());
  // Asking for more than reading is refused under HKEY_LOCAL_MACHINE.
  EXPECT_FALSE(registry.RegOpenKeyExA(*klass, "{A}", 0xF003F).has_value());
  // An intermediate key has no values.
  EXPECT_EQ(platform::kErrorFileNotFound, registry.RegQueryValueExA(*klass, "PnpInstanceID", 260).status);
  registry.RegCloseKey(*connection);
  // The two handles are counted apart: closing the child leaves its parent open, and the count
  // falls from 2 to 1.
  EXPECT_EQ(1, sim::CountOpenResources().registryKeys);
  registry.RegCloseKey(*klass);
}

// The identify and packetIdentify records hold different models, so a test can tell from one
// letter which command was answered. On the port, target 1 answers, target 0 is listed but fails,
// and other targets are absent, which gives the two kinds of failure.
const char kDrive[] = R"({"devices": {
  "\\\\.\\PhysicalDrive0": {"openAccess": ["rw", "none"], "smartVersion": {"deviceMap": "0x11"},
                           "identify": {"serial": "  WD-WCAV12345678", "model": "EXAMPLE DISK", "revision": "01.01A01"},
                           "packetIdentify": {"model": "PACKET"},
                           "storageQuery": {"serial": "3132333435363738"}},
  "\\\\.\\Scsi0:": {"openAccess": ["rw"], "targets": {"1": {"identify": {"model": "T1"}}, "0": {"ok": false}}}}})";

// Builds the input block of an identify request. Bytes 0 to 3 read as 0x00000200 with the lowest
// first, which is the 512 of the record. The tests vary byte 10 alone: 0xEC fetches the identify
// record, 0xA1 the packetIdentify record, and 0xB0 is refused.
std::vector<std::uint8_t> SmartCommand(std::uint8_t command) {
  std::vector<std::uint8_t> block(35, 0);
  block[0] = 0x00;
  block[1] = 0x02;  // buffer size 512
  block[5] = 1;
  block[6] = 1;
  block[9] = 0xA0;
  block[10] = command;
  return block;
}

TEST(SimDeviceTest, OpenAccessForms) {
  sim::ScopedMachine machine(MachineFrom(kDrive));
  auto& io = Current().deviceIo;
  constexpr std::uint32_t kRw = platform::kGenericRead | platform::kGenericWrite;
  const auto rw = io.CreateFileA("\\\\.\\PhysicalDrive0", kRw, 3);
  const auto none = io.CreateFileA("\\\\.\\PhysicalDrive0", 0, 3);
  EXPECT_TRUE(rw.has_value());
  EXPECT_TRUE(none.has_value());
  // Access is matched exactly against the openAccess list. Reading alone is refused although
  // reading with writing is granted, and the port below refuses an open without access because it
  // lists just "rw".
  EXPECT_FALSE(io.CreateFileA("\\\\.\\PhysicalDrive0", platform::kGenericRead, 3).has_value());
  EXPECT_FALSE(io.CreateFileA("\\\\.\\Scsi0:", 0, 3).has_value());
  EXPECT_FALSE(io.CreateFileA("\\\\.\\PhysicalDrive1", kRw, 3).has_value());
  // Two opens of the same drive give two handles, and the three refused opens add nothing to the
  // count.
  EXPECT_EQ(2, sim::CountOpenResources().devices);
  io.CloseHandle(*rw);
  io.CloseHandle(*none);
  EXPECT_EQ(0, sim::CountOpenResources().devices);
}

TEST(SimDeviceTest, SmartVersionAndIdentifyBytes) {
  sim::ScopedMachine machine(MachineFrom(kDrive));
  auto& io = Current().deviceIo;
  const auto drive = io.CreateFileA("\\\\.\\PhysicalDrive0", platform::kGenericRead | platform::kGenericWrite, 3);
  ASSERT_TRUE(drive.has_value());

  const platform::DeviceIoResult version = io.DeviceIoControl(*drive, 0x00074080, {}, 24);
  ASSERT_TRUE(version.ok);
  ASSERT_EQ(24u, version.output.size());
  EXPECT_EQ(0x11, version.output[3]);  // the IDE device map
  // The answer takes 24 bytes; with room for one less the call fails outright instead of returning
  // a shortened block.
  EXPECT_FALSE(io.DeviceIoControl(*drive, 0x00074080, {}, 23).ok);

  // The answer is 16 bytes of header and then the 512-byte record, 528 bytes in all. A buffer of
  // 531 therefore leaves three spare bytes, while the 527 tried at the end of this test is one too
  // few.
  const platform::DeviceIoResult identify = io.DeviceIoControl(*drive, 0x0007C088, SmartCommand(0xEC), 531);
  ASSERT_TRUE(identify.ok);
  ASSERT_EQ(531u, identify.output.size());
  EXPECT_EQ(512u, Get32(identify.output, 0));
  // Words 10-19 from offset 16, each word's first character in its high byte.
  const std::uint8_t* record = identify.output.data() + 16;
  std::string serial;
  // Swaps the bytes of each word back into reading order. Word 10 sits at record bytes 20 and 21,
  // and byte 21 holds the first character, so the odd byte is appended before the even one.
  for (int word = 10; word <= 19; ++word) {
    serial += static_cast<char>(record[2 * word + 1]);
    serial += static_cast<char>(record[2 * word]);
  }
  EXPECT_EQ("  WD-WCAV12345678   ", serial);  // 17 characters, padded to 20
  EXPECT_EQ('E', static_cast<char>(record[54 + 1]));  // model word 27, high byte
  // The record ends at 16 + 512 = 528, and the bytes asked for beyond it come back as zero.
  for (std::size_t i = 528; i < 531; ++i) EXPECT_EQ(0, identify.output[i]);

  const platform::DeviceIoResult packet = io.DeviceIoControl(*drive, 0x0007C088, SmartCommand(0xA1), 531);
  ASSERT_TRUE(packet.ok);
  // Byte 55 of the record is the high byte of word 27, the first letter of the model. A 'P' shows
  // that the packetIdentify record was used; the plain identify record would give the 'E' of its
  // own model.
  EXPECT_EQ('P', static_cast<char>(packet.output[16 + 55]));
  EXPECT_FALSE(io.DeviceIoControl(*drive, 0x0007C088, SmartCommand(0xB0), 531).ok);  // SMART itself: not described
  EXPECT_FALSE(io.DeviceIoControl(*drive, 0x0007C088, SmartCommand(0xEC), 527).ok);  // no room for the record
  io.CloseHandle(*drive);
}

TEST(SimDeviceTest, StorageDescriptorSerial) {
  sim::ScopedMachine machine(MachineFrom(kDrive));
  auto& io = Current().deviceIo;
  const auto drive = io.CreateFileA("\\\\.\\PhysicalDrive0", 0, 3);
  ASSERT_TRUE(drive.has_value());
  // The twelve zero bytes are the query for the device property. Setting the first of them to 1,
  // as done further down, is enough to have the request refused.
  const platform::DeviceIoResult descriptor = io.DeviceIoControl(*drive, 0x002D1400, std::vector<std::uint8_t>(12, 0), 10000);
  ASSERT_TRUE(descriptor.ok);
  // On success the output has the full size asked for, not just the length of the descriptor, so
  // its real length must be read from the Size field.
  ASSERT_EQ(10000u, descriptor.output.size());
  const std::uint32_t offset = Get32(descriptor.output, 24);
  ASSERT_EQ(40u, offset);
  // The digits are stored as the machine describes them, with no decoding, and EXPECT_STREQ also
  // needs the NUL that follows them.
  EXPECT_STREQ("3132333435363738", reinterpret_cast<const char*>(descriptor.output.data() + offset));
  // The serial starts at byte 40 and takes 16 characters and a terminator, so the descriptor is 40
  // + 17 = 57 bytes long.
  EXPECT_EQ(40u + 17u, Get32(descriptor.output, 4));  // Size
  // Another property than the device property is refused.
  std::vector<std::uint8_t> other(12, 0);
  other[0] = 1;
  EXPECT_FALSE(io.DeviceIoControl(*drive, 0x002D1400, other, 10000).ok);
  io.CloseHandle(*drive);
}

TEST(SimDeviceTest, StorageDescriptorOffsets) {
  // A null serial means that there is no text to look for at the offset. The last case gives the
  // descriptor as raw bytes, whose final four, 21 00 00 00, fill the field at offset 24 and come
  // back as 0x21.
  const struct {
    const char* query;
    std::uint32_t offset;
    const char* serial;  // at the offset, or null
  } kCases[] = {
      {R"({"serial": "S1", "serialOffset": 100})", 100, "S1"},
      {R"({"serial": "S1", "serialOffset": 0})", 0, nullptr},
      {R"({"serialOffset": 20000})", 20000, nullptr},  // beyond any buffer: the field alone
      {R"({})", 0, nullptr},
      {R"({"bytes": "28000000280000000000000000000000000000000000000021000000"})", 0x21, nullptr},
  };
  for (const auto& c : kCases) {
    // A fresh machine is installed for each case and removed at the end of the pass, so the handle
    // has to be closed before that. The three closing braces end the drive, the device list and
    // the whole document.
    sim::ScopedMachine machine(
        MachineFrom(std::string(R"({"devices": {"\\\\.\\PhysicalDrive0": {"storageQuery": )") + c.query + "}}}"));
    auto& io = Current().deviceIo;
    const auto drive = io.CreateFileA("\\\\.\\PhysicalDrive0", 0, 3);
    ASSERT_TRUE(drive.has_value());
    const platform::DeviceIoResult d = io.DeviceIoControl(*drive, 0x002D1400, std::vector<std::uint8_t>(12, 0), 10000);
    ASSERT_TRUE(d.ok) << c.query;
    EXPECT_EQ(c.offset, Get32(d.output, 24)) << c.query;
    // The check also guards the read: with an offset of 20000 the pointer would lie far outside
    // the 10000 bytes of output.
    if (c.serial != nullptr) {
      EXPECT_STREQ(c.serial, reinterpret_cast<const char*>(d.output.data() + c.offset));
    }
    io.CloseHandle(*drive);
  }
}

// Builds a 28-byte header followed by a 35-byte command block with the same layout as in
// SmartCommand. That places the command at 28 + 10 = 38 and the target at 28 + 12 = 40. Numbers
// are stored with the lowest byte first: 10 27 is 0x2710, or 10000, and 14 02 is 0x0214, or 532.
std::vector<std::uint8_t> MiniportRequest(std::uint8_t target) {
  std::vector<std::uint8_t> request(63, 0);
  request[0] = 28;
  // Copies exactly eight characters. The signature field has no room for a terminator, as the next
  // number starts at byte 12.
  std::memcpy(request.data() + 4, "SCSIDISK", 8);
  request[12] = 0x10;
  request[13] = 0x27;  // time-out 10000
  request[16] = 0x01;
  request[17] = 0x05;
  request[18] = 0x1B;  // IOCTL_SCSI_MINIPORT_IDENTIFY
  request[24] = 0x14;
  request[25] = 0x02;  // length 532
  request[38] = 0xEC;
  request[40] = target;
  return request;
}

TEST(SimDeviceTest, MiniportTargets) {
  sim::ScopedMachine machine(MachineFrom(kDrive));
  auto& io = Current().deviceIo;
  const auto port = io.CreateFileA("\\\\.\\Scsi0:", platform::kGenericRead | platform::kGenericWrite, 3);
  ASSERT_TRUE(port.has_value());
  EXPECT_FALSE(io.DeviceIoControl(*port, 0x0004D008, MiniportRequest(0), 560).ok);  // target 0 fails
  // The 560 bytes of output are the 28-byte header and the 532 bytes announced in it. The record
  // begins at 28 + 16 = 44.
  const platform::DeviceIoResult one = io.DeviceIoControl(*port, 0x0004D008, MiniportRequest(1), 560);
  ASSERT_TRUE(one.ok);
  EXPECT_EQ(0, std::memcmp(one.output.data() + 4, "SCSIDISK", 8));
  EXPECT_EQ('T', static_cast<char>(one.output[98 + 1]));  // model word 27 at offset 44 + 54
  EXPECT_EQ('1', static_cast<char>(one.output[98]));
  EXPECT_FALSE(io.DeviceIoControl(*port, 0x0004D008, MiniportRequest(2), 560).ok);  // no such target
  // Target 1 has just answered, so the changed first letter of the signature is the one reason
  // left for this request to fail.
  std::vector<std::uint8_t> wrongSignature = MiniportRequest(1);
  wrongSignature[4] = 'X';
  EXPECT_FALSE(io.DeviceIoControl(*port, 0x0004D008, wrongSignature, 560).ok);
  io.CloseHandle(*port);
}

TEST(SimIpHelperTest, AdapterTableSizes) {
  sim::ScopedMachine machine(MachineFrom(R"({"adaptersInfo": {"adapters": [
      {"name": "{A}", "address": "001a2b3c4d5e"}, {"name": "{B}", "address": "001a2b3c4d5f"}]}})"));
  auto& ip = Current().ipHelper;
  // An adapter takes 640 bytes here, so a buffer for one is too small for two and the size
  // reported is 2 * 640 = 1280. The table stays empty on overflow instead of holding the first
  // adapter.
  const platform::AdaptersInfoResult first = ip.GetAdaptersInfo(640);
  EXPECT_EQ(platform::kErrorBufferOverflow, first.result);
  EXPECT_EQ(1280u, first.requiredSize);
  EXPECT_TRUE(first.adapters.empty());
  const platform::AdaptersInfoResult second = ip.GetAdaptersInfo(1280);
  EXPECT_EQ(platform::kErrorSuccess, second.result);
  ASSERT_EQ(2u, second.adapters.size());
  EXPECT_EQ("{B}", second.adapters[1].adapterName);
  EXPECT_EQ((std::vector<std::uint8_t>{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5f}), second.adapters[1].address);
}

TEST(SimIpHelperTest, NoAdapterIsNoData) {
  sim::ScopedMachine machine(MachineFrom("{}"));
  // An empty machine answers with an error of its own, not with success and an empty list, so
  // callers must treat this code as "no adapters".
  EXPECT_EQ(platform::kErrorNoData, Current().ipHelper.GetAdaptersInfo(640).result);
  EXPECT_EQ(platform::kErrorNoData, Current().ipHelper.GetAdaptersAddresses(2, 0x10, 144).result);
}

TEST(SimIpHelperTest, ForcedFirstAndSecondResults) {
  sim::ScopedMachine machine(MachineFrom(R"({"adaptersInfo": {"secondResult": 8, "adapters": [
      {"name": "{A}", "address": "01"}, {"name": "{B}", "address": "02"}]},
      "adaptersAddresses": {"result": 111, "adapters": [{"operStatus": 1, "address": "001a2b3c4d5e"}]}})"));
  auto& ip = Current().ipHelper;
  // The call after an overflow answers the second result; a new first call answers as usual.
  EXPECT_EQ(platform::kErrorBufferOverflow, ip.GetAdaptersInfo(640).result);
  // The buffer is now large enough, yet the answer is 8, the secondResult of the machine, because
  // the call before it overflowed. That uses the forced result up, and the same request succeeds
  // on the next line.
  EXPECT_EQ(8u, ip.GetAdaptersInfo(1280).result);
  EXPECT_EQ(platform::kErrorSuccess, ip.GetAdaptersInfo(1280).result);
  // A forced overflow still reports the size needed.
  const platform::AdaptersAddressesResult forced = ip.GetAdaptersAddresses(2, 0x10, 100000);
  EXPECT_EQ(platform::kErrorBufferOverflow, forced.result);
  // One adapter needs 640 bytes. The 100000 bytes offered were more than enough, so the overflow
  // comes from the forced result 111 alone, and the following call with 640 bytes succeeds.
  EXPECT_EQ(640u, forced.requiredSize);
  const platform::AdaptersAddressesResult after = ip.GetAdaptersAddresses(2, 0x10, 640);
  EXPECT_EQ(platform::kErrorSuccess, after.result);
  ASSERT_EQ(1u, after.adapters.size());
  EXPECT_EQ(1u, after.adapters[0].operStatus);
}

TEST(SimIpHelperTest, TcpTablesSortedAndInNetworkOrder) {
  sim::ScopedMachine machine(MachineFrom(R"({"tcp": {
      "rows": [{"local": "192.168.1.20:50000", "remote": "203.0.113.9:443", "state": 5},
               {"local": "10.0.0.1:80", "remote": "0.0.0.0:0", "state": 2},
               {"local": "192.168.1.20:443", "remote": "203.0.113.9:443", "state": 5}],
      "ownerRows": [{"local": "192.168.1.20:50000", "remote": "203.0.113.9:443", "state": 5, "pid": 4242}]}})"));
  auto& ip = Current().ipHelper;
  // Asking with size 0 fetches the size needed and no rows; the second call passes that size back.
  const platform::TcpTableResult size = ip.GetTcpTable(0, true);
  EXPECT_EQ(platform::kErrorInsufficientBuffer, size.result);
  EXPECT_EQ(64u, size.requiredSize);  // 4 + 3 rows of 20 bytes
  const platform::TcpTableResult sorted = ip.GetTcpTable(size.requiredSize, true);
  ASSERT_EQ(3u, sorted.rows.size());
  EXPECT_EQ(0x0100000Au, sorted.rows[0].localAddress);  // 10.0.0.1 as the bytes 0A 00 00 01
  EXPECT_EQ(0x5000u, sorted.rows[0].localPort);          // port 80 as the bytes 00 50
  EXPECT_EQ(0x1401A8C0u, sorted.rows[1].localAddress);
  EXPECT_EQ(0xBB01u, sorted.rows[1].localPort);  // 443 before 50000
  // Port 50000 is 0xC350 and is stored as 0x50C3, while 443 is 0x01BB and is stored as 0xBB01. The
  // stored numbers would sort the other way round, so the backend must compare ports by their real
  // values.
  EXPECT_EQ(0x50C3u, sorted.rows[2].localPort);
  // Without sorting, the rows keep the order of the machine description, where port 50000 comes
  // first.
  const platform::TcpTableResult unsorted = ip.GetTcpTable(64, false);
  EXPECT_EQ(0x50C3u, unsorted.rows[0].localPort);
  const platform::TcpTableResult owner = ip.GetExtendedTcpTable(0, false);
  // The table with owners is filled from ownerRows, not from rows. Its one row takes 24 bytes, 4
  // more than a plain row for the process id, and with the 4 bytes of the count that makes 28.
  EXPECT_EQ(28u, owner.requiredSize);
  EXPECT_EQ(4242u, ip.GetExtendedTcpTable(28, false).rows.at(0).owningPid);
}

TEST(SimSocketsTest, StartupHostNameAndAddresses) {
  sim::ScopedMachine machine(MachineFrom(R"({"sockets": {"hostname": "host01", "addresses": ["192.168.0.7", "172.16.5.4"]}})"));
  auto& sockets = Current().sockets;
  EXPECT_FALSE(sockets.gethostname(256).has_value());  // before WSAStartup
  ASSERT_TRUE(sockets.WSAStartup(0x0202));
  EXPECT_EQ("host01", sockets.gethostname(256));
  // The name has six characters and needs a seventh byte for its NUL.
  EXPECT_FALSE(sockets.gethostname(6).has_value());  // no room for the terminator
  const auto addresses = sockets.gethostbyname("HOST01");
  ASSERT_TRUE(addresses.has_value());
  EXPECT_EQ((std::vector<std::uint32_t>{0x0700A8C0u, 0x040510ACu}), *addresses);
  EXPECT_FALSE(sockets.gethostbyname("other").has_value());
  EXPECT_EQ(1, sim::CountOpenResources().socketStartups);
  sockets.WSACleanup();
  EXPECT_EQ(0, sim::CountOpenResources().socketStartups);
}

TEST(SimComTest, ApartmentsCountAsWindows) {
  sim::ScopedMachine machine(MachineFrom("{}"));
  auto& com = Current().com;
  EXPECT_EQ(0, com.CoInitializeEx(platform::kCoinitApartmentThreaded));
  EXPECT_EQ(1, com.CoInitialize());  // S_FALSE: already in this apartment
  EXPECT_EQ(static_cast<platform::HResult>(0x80010106u), com.CoInitializeEx(0));  // the other model
  // Both successful entries count, the S_FALSE one included, but the refused change of model does
  // not. Two calls of CoUninitialize therefore balance three calls of entry.
  EXPECT_EQ(2, sim::CountOpenResources().comEntries);
  com.CoUninitialize();
  com.CoUninitialize();
  EXPECT_EQ(0, sim::CountOpenResources().comEntries);
  com.CoUninitialize();
  // Leaving once too often is recorded in a counter of its own, so the surplus call cannot hide
  // behind an entry made later.
  EXPECT_EQ(1, sim::CountOpenResources().comUnbalanced);
  // Every thread has an apartment of its own.
  std::thread other([&com] {
    EXPECT_EQ(0, com.CoInitializeEx(0));
    com.CoUninitialize();
  });
  // The thread works on the installed machine through a captured reference, so it must end before
  // the machine goes out of scope.
  other.join();
}

TEST(SimWmiTest, ConnectionStages) {
  // The CoInitializeEx case expects no failed attempt: a failed entry to COM does not keep the
  // later stages from connecting. The other stage names fail on every attempt and so use up the
  // four attempts of the loop.
  const struct {
    const char* wmi;
    int failingAttempts;  // attempts that fail before one succeeds, -1: never succeeds
  } kCases[] = {
      {R"({"connect": "ok"})", 0},
      {R"({"connect": "ok", "connectFailuresFirst": 2})", 2},
      {R"({"connect": "CoInitializeEx"})", 0},
      {R"({"connect": "CoCreateInstance"})", -1},
      {R"({"connect": "ConnectServer"})", -1},
      {R"({"connect": "CoSetProxyBlanket"})", -1},
      {R"({"connect": "NoServices"})", -1},
  };
  for (const auto& c : kCases) {
    sim::ScopedMachine machine(MachineFrom(std::string(R"({"wmi": )") + c.wmi + "}"));
    auto& p = Current();
    int failures = 0;
    bool connected = false;
    // Runs the full connection sequence afresh on each attempt and releases what it obtained
    // before the next. With connectFailuresFirst at 2, attempts one and two fail and the third
    // connects, which ends the loop with failures at 2.
    for (int attempt = 0; attempt < 4 && !connected; ++attempt) {
      const platform::HResult entered = p.com.CoInitializeEx(platform::kCoinitApartmentThreaded);
      p.wmi.CoInitializeSecurity();
      const platform::InterfaceResult locator = p.wmi.CoCreateInstanceWbemLocator();
      platform::InterfaceResult services;
      if (locator.object != platform::kNoHandle) services = p.wmi.ConnectServer(locator.object, "ROOT\\CIMV2");
      if (services.object != platform::kNoHandle) {
        // Success is any result that is not negative. The services pointer is released whether or
        // not the blanket was set, since it was already obtained.
        connected = p.wmi.CoSetProxyBlanket(services.object, platform::ProxyBlanket{}) >= 0;
        p.wmi.Release(services.object);
      }
      if (locator.object != platform::kNoHandle) p.wmi.Release(locator.object);
      // Leaves COM only after an entry that succeeded, S_FALSE included. Leaving after a failed
      // entry would show up in the comUnbalanced check below.
      if (entered >= 0) p.com.CoUninitialize();
      if (!connected) ++failures;
    }
    // A case that never connects is expected to fail on each of the four attempts, so -1 is turned
    // into 4 here.
    EXPECT_EQ(c.failingAttempts < 0 ? 4 : c.failingAttempts, failures) << c.wmi;
    EXPECT_EQ(c.failingAttempts >= 0, connected) << c.wmi;
    EXPECT_EQ(0, sim::CountOpenResources().wmiInterfaces) << c.wmi;
    EXPECT_EQ(0, sim::CountOpenResources().comUnbalanced) << c.wmi;
  }
}

TEST(SimWmiTest, QueriesEnumeratorsAndProperties) {
  // The "next" list gives the status of successive calls, here object, time-out, object. A
  // time-out uses up an entry of that list but no object, so B still follows A.
  sim::ScopedMachine machine(MachineFrom(R"({"wmi": {"queries": {
      "q": {"next": [0, "0x40004", 0], "objects": [{"csname": {"text": "A"}}, {"CSName": {"text": "B", "hr": 5}},
                                                   {"X": {"list": ["1"]}}]},
      "refused": {"refuse": "0x80041017"}, "none": {"noEnumerator": true}}}})"));
  auto& p = Current();
  p.com.CoInitializeEx(platform::kCoinitApartmentThreaded);
  const auto locator = p.wmi.CoCreateInstanceWbemLocator();
  const auto services = p.wmi.ConnectServer(locator.object, "ROOT\\CIMV2");
  ASSERT_NE(platform::kNoHandle, services.object);

  EXPECT_EQ(static_cast<platform::HResult>(0x80041017u), p.wmi.ExecQuery(services.object, "WQL", "refused", 0x20).hr);
  const auto none = p.wmi.ExecQuery(services.object, "WQL", "none", 0x20);
  // The call reports success and yet gives no enumerator. Callers have to test the handle as well
  // as the result before they use it.
  EXPECT_EQ(0, none.hr);
  EXPECT_EQ(platform::kNoHandle, none.object);

  const auto enumerator = p.wmi.ExecQuery(services.object, "WQL", "q", 0x20);
  ASSERT_NE(platform::kNoHandle, enumerator.object);
  const auto a = p.wmi.Next(enumerator.object, 0);
  EXPECT_EQ(0, a.hr);
  const auto timedOut = p.wmi.Next(enumerator.object, 0);
  EXPECT_EQ(platform::kWbemSTimedOut, timedOut.hr);
  EXPECT_EQ(platform::kNoHandle, timedOut.object);
  const auto b = p.wmi.Next(enumerator.object, 0);
  const auto x = p.wmi.Next(enumerator.object, 0);  // after the list: in turn
  EXPECT_EQ(0, x.hr);
  // The three objects are used up, so the enumerator now reports its end.
  EXPECT_EQ(platform::kWbemSFalse, p.wmi.Next(enumerator.object, 0).hr);

  const auto textA = p.wmi.Get(a.object, "CSName", false);  // names ignore case
  EXPECT_EQ(0, textA.hr);
  EXPECT_EQ("A", textA.value.text);
  // The status 5 belongs to this one property. Fetching the object itself succeeded, and a name
  // the object lacks gives kWbemENotFound instead.
  EXPECT_EQ(5, p.wmi.Get(b.object, "csname", false).hr);
  EXPECT_EQ(platform::kWbemENotFound, p.wmi.Get(a.object, "Name", false).hr);
  const auto list = p.wmi.Get(x.object, "X", true);
  EXPECT_EQ(platform::WmiValue::Kind::TextList, list.value.kind);
  // 0x2000 is the CIM array flag and 8 is the CIM string type, so a text list is reported as
  // 0x2008.
  EXPECT_EQ(0x2008, list.cimType);

  // A query the machine does not list has no objects.
  const auto empty = p.wmi.ExecQuery(services.object, "WQL", "select nothing from nowhere", 0x20);
  EXPECT_EQ(platform::kWbemSFalse, p.wmi.Next(empty.object, 0).hr);

  // Lists the handles that were really given out; the time-out and the query without an enumerator
  // returned kNoHandle and have nothing to release. The releases come before CoUninitialize, and
  // the count below fails if one is left out.
  for (const auto handle : {a.object, b.object, x.object, enumerator.object, empty.object, services.object, locator.object}) {
    p.wmi.Release(handle);
  }
  p.com.CoUninitialize();
  EXPECT_EQ(0, sim::CountOpenResources().wmiInterfaces);
}

TEST(SimLibrariesTest, CompanionOnlyWhereTheMachinePutsIt) {
  sim::ScopedMachine machine(MachineFrom(R"({"plugin": {"answer": "a;b;c;d;e"}, "libraryDirectory": "C:\\LIB\\",
                                             "hostDirectory": "C:\\APP\\"})"));
  auto& libraries = Current().libraries;
  EXPECT_EQ("C:\\LIB\\", libraries.LibraryDirectory());
  EXPECT_EQ("Ostrevi.dll", libraries.LibraryFileName("Ostrevi"));
  EXPECT_FALSE(libraries.LoadLibraryA("C:\\APP\\Ostrevi.dll").has_value());
  EXPECT_FALSE(libraries.LoadLibraryA("Ostrevi.dll").has_value());  // not in the host's directory
  // The path differs from the library directory and file name in case alone, so it still names the
  // companion. The same file name in the host's directory was refused just above.
  const auto module = libraries.LoadLibraryA("c:\\lib\\OSTREVI.DLL");
  ASSERT_TRUE(module.has_value());
  EXPECT_FALSE(libraries.GetProcAddress(*module, "Other").has_value());
  const auto entry = libraries.GetProcAddress(*module, "Ostrevi");
  ASSERT_TRUE(entry.has_value());
  // Filling the buffer with 'x' makes written bytes visible: EXPECT_STREQ passes just when the
  // entry wrote the answer and its terminator.
  std::vector<char> buffer(4001, 'x');
  libraries.CallBufferEntry(*entry, buffer.data());
  EXPECT_STREQ("a;b;c;d;e", buffer.data());
  EXPECT_EQ(1, sim::CountOpenResources().libraries);
  libraries.FreeLibrary(*module);
  EXPECT_EQ(0, sim::CountOpenResources().libraries);
  // Once released, the entry writes nothing.
  std::vector<char> after(4001, 'x');
  libraries.CallBufferEntry(*entry, after.data());
  EXPECT_EQ('x', after[0]);
}

TEST(SimLibrariesTest, BareNameFindsACompanionInTheHostDirectory) {
  // The "directory" member places the companion next to the host, which is why the bare file name
  // is found here and not in the test before.
  sim::ScopedMachine machine(MachineFrom(R"({"plugin": {"answer": {"hex": "4142"}, "directory": "C:\\APP\\"},
                                             "hostDirectory": "C:\\APP\\"})"));
  auto& libraries = Current().libraries;
  const auto module = libraries.LoadLibraryA("Ostrevi.dll");
  ASSERT_TRUE(module.has_value());
  std::vector<char> buffer(4001, 'x');
  libraries.CallBufferEntry(*libraries.GetProcAddress(*module, "Ostrevi"), buffer.data());
  EXPECT_EQ("ABx", std::string(buffer.data(), 3));  // exact bytes: no terminator added
  libraries.FreeLibrary(*module);
}

TEST(SimLibrariesTest, SystemModulesAndTheirLookups) {
  sim::ScopedMachine machine(MachineFrom(R"({"nativeSystemInfo": false, "adaptersAddresses": {"available": false}})"));
  auto& p = Current();
  // A module handle obtained this way is not counted as a loaded library and is not freed. The
  // library count at the end is 0 although two such handles were taken; ntdll came from
  // LoadLibraryA and has to be freed.
  const auto kernel32 = p.libraries.GetModuleHandleA("KERNEL32.DLL");
  ASSERT_TRUE(kernel32.has_value());
  EXPECT_FALSE(p.libraries.GetProcAddress(*kernel32, "GetNativeSystemInfo").has_value());
  EXPECT_TRUE(p.libraries.GetProcAddress(*kernel32, "GetSystemInfo").has_value());
  const auto ntdll = p.libraries.LoadLibraryA("ntdll.dll");
  ASSERT_TRUE(ntdll.has_value());
  EXPECT_TRUE(p.libraries.GetProcAddress(*ntdll, "ZwMapViewOfSection").has_value());
  p.libraries.FreeLibrary(*ntdll);
  const auto iphlpapi = p.libraries.GetModuleHandleA("Iphlpapi.dll");
  ASSERT_TRUE(iphlpapi.has_value());
  EXPECT_FALSE(p.libraries.GetProcAddress(*iphlpapi, "GetAdaptersAddresses").has_value());
  // The direct question and the lookup by name must agree, since a caller may use either to decide
  // whether the function exists.
  EXPECT_FALSE(p.ipHelper.HasGetAdaptersAddresses());
  EXPECT_TRUE(p.ipHelper.HasGetExtendedTcpTable());
  EXPECT_EQ(0, sim::CountOpenResources().libraries);
}

TEST(SimResourcesTest, HostConfiguration) {
  {
    sim::ScopedMachine machine(MachineFrom(R"({"hostConfig": "[SYSTEM]\r\nMAC_TCP=1\r\n"})"));
    // Both the name and the type number have to match: the same name with type 10 finds nothing.
    const auto bytes = Current().resources.FindResourceA("VORNEL_INI", 23);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ("[SYSTEM]\r\nMAC_TCP=1\r\n", std::string(bytes->begin(), bytes->end()));
    EXPECT_FALSE(Current().resources.FindResourceA("VORNEL_INI", 10).has_value());
  }
  // The block above ended the machine's scope, so the default machine answers again, and it has no
  // host configuration.
  EXPECT_FALSE(Current().resources.FindResourceA("VORNEL_INI", 23).has_value());
}

TEST(SimFirmwareTest, PhysicalMemorySection) {
  sim::ScopedMachine machine(MachineFrom(R"({"physicalMemory": {"writes": [{"address": "0xFE000", "text": "Award"}]}})"));
  auto& fw = Current().firmware;
  EXPECT_EQ(platform::kStatusObjectNameNotFound, fw.ZwOpenSection("\\Device\\Other", 4).status);
  const platform::SectionResult section = fw.ZwOpenSection("\\Device\\PhysicalMemory", 4);
  ASSERT_EQ(platform::kStatusSuccess, section.status);
  EXPECT_NE(platform::kStatusSuccess, fw.ZwMapViewOfSection(section.section, 0xF0001, 16).status);  // not page aligned
  const platform::ViewResult view = fw.ZwMapViewOfSection(section.section, 0xF0000, 0xFFFF);
  ASSERT_EQ(platform::kStatusSuccess, view.status);
  ASSERT_EQ(0xFFFFu, view.view.size());
  // The text was written at physical address 0xFE000 and the view starts at 0xF0000, so it appears
  // 0xE000 bytes into the view.
  EXPECT_EQ("Award", std::string(view.view.begin() + 0xE000, view.view.begin() + 0xE005));
  EXPECT_EQ(1, sim::CountOpenResources().mappedViews);
  // A second view of the same offset has a base of its own; each is unmapped by an address
  // inside it, once, and the physical offset names neither.
  const platform::ViewResult second = fw.ZwMapViewOfSection(section.section, 0xF0000, 0xFFFF);
  ASSERT_EQ(platform::kStatusSuccess, second.status);
  EXPECT_NE(view.base, second.base);
  EXPECT_NE(platform::kStatusSuccess, fw.ZwUnmapViewOfSection(0xF0000));
  // The view is 0xFFFF bytes long, so base + 0xFFFE is the last address inside it. It removes the
  // second view and leaves the first mapped.
  EXPECT_EQ(platform::kStatusSuccess, fw.ZwUnmapViewOfSection(second.base + 0xFFFE));
  EXPECT_EQ(platform::kStatusSuccess, fw.ZwUnmapViewOfSection(view.base));
  EXPECT_NE(platform::kStatusSuccess, fw.ZwUnmapViewOfSection(view.base));  // unmapped once
  EXPECT_EQ(0, sim::CountOpenResources().mappedViews);
  fw.CloseSection(section.section);
  EXPECT_EQ(0, sim::CountOpenResources().sections);
}

TEST(SimFirmwareTest, RefusedSectionAndLowMemory) {
  sim::ScopedMachine machine(MachineFrom(R"({"physicalMemory": {"readable": false}})"));
  auto& fw = Current().firmware;
  // A section that may not be read gives access denied, while an unknown name gave "not found" in
  // the test above, so the two causes can be told apart.
  EXPECT_EQ(platform::kStatusAccessDenied, fw.ZwOpenSection("\\Device\\PhysicalMemory", 4).status);
  EXPECT_FALSE(fw.ReadLowMemory9x(0xF0000, 0xFFFF).has_value());
}

TEST(SimIoPortsTest, IdePortsAnswerIdentifyWordByWord) {
  sim::ScopedMachine machine(MachineFrom(R"({"platform": 1, "idePorts": {"identify": {"serial": "AB"}}})"));
  auto& ports = Current().ioPorts;
  EXPECT_EQ(0x50u, ports.PortIn(0x1F7, 1));
  // The drive is selected before the command is sent, because the command goes to whichever drive
  // is selected. Selecting the other one later makes the status read 0.
  ports.PortOut(0x1F6, 1, 0xA0);
  ports.PortOut(0x1F7, 1, 0xEC);
  EXPECT_EQ(0x58u, ports.PortIn(0x1F7, 1));  // ready, data request
  std::vector<std::uint32_t> words;
  // The data port hands out the next word on each read. After 256 words, the whole 512-byte
  // record, the data request is over and the status drops from 0x58 back to 0x50.
  for (int i = 0; i < 256; ++i) words.push_back(ports.PortIn(0x1F0, 2));
  // Word 10 is the first word of the serial number. Its first character is in the high byte, so
  // "AB" reads as 0x41 and 0x42 in that order.
  EXPECT_EQ(0x4142u, words[10]);
  EXPECT_EQ(0x50u, ports.PortIn(0x1F7, 1));
  ports.PortOut(0x1F6, 1, 0xB0);  // the slave: nothing there
  EXPECT_EQ(0u, ports.PortIn(0x1F7, 1));
}

TEST(SimIoPortsTest, IdePortsErrorAndAbsentDrive) {
  {
    sim::ScopedMachine machine(MachineFrom(R"({"idePorts": {"errorAfterCommand": true, "identify": {}}})"));
    auto& ports = Current().ioPorts;
    ports.PortOut(0x1F6, 1, 0xA0);
    ports.PortOut(0x1F7, 1, 0xEC);
    // This is the ready status 0x50 with bit 0, the error bit, set; the data request bit of 0x58
    // is missing.
    EXPECT_EQ(0x51u, ports.PortIn(0x1F7, 1));
  }
  EXPECT_EQ(0u, Current().ioPorts.PortIn(0x1F7, 1));  // the default machine has no drive
}

TEST(SimFirmwareTest, DescriptorsLeftWrittenAreCounted) {
  sim::ScopedMachine machine(MachineFrom(R"({"descriptorTables": {"gdtFree": false}})"));
  auto& fw = Current().firmware;
  // With gdtFree false there is no free slot in the global table, but the local table still offers
  // one. A caller needs to be ready to try both.
  EXPECT_FALSE(fw.FindFreeDescriptor(platform::DescriptorTable::Gdt).has_value());
  const auto index = fw.FindFreeDescriptor(platform::DescriptorTable::Ldt);
  ASSERT_TRUE(index.has_value());
  fw.DescriptorWrite(platform::DescriptorTable::Ldt, *index, {0xFF, 0xFF, 0, 0, 0x0F, 0xF2, 0x1F, 0});
  EXPECT_EQ(1, sim::CountOpenResources().descriptors);
  // Writing an empty descriptor gives the slot back. The count follows what is left in the table,
  // not the number of writes.
  fw.DescriptorWrite(platform::DescriptorTable::Ldt, *index, {});
  EXPECT_EQ(0, sim::CountOpenResources().descriptors);
}

// The trace lines a folded trace stands for: a {"repeat":N,"count":K} line gives the N lines
// before it K more times.
std::vector<std::string> Unfolded(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    std::size_t length = 0, count = 0;
    // Both numbers are read just when the line is a fold; an ordinary trace line differs from the
    // format after its first brace and quote, so it is kept as it stands.
    if (std::sscanf(line.c_str(), "{\"repeat\":%zu,\"count\":%zu}", &length, &count) == 2) {
      EXPECT_LE(length, out.size()) << line;
      // The run is copied out first, because inserting into the vector may move its storage and
      // would spoil iterators into it. With lines a, b and a fold of repeat 2 and count 3, the run
      // a, b is added three times, giving eight lines.
      const std::vector<std::string> run(out.end() - static_cast<std::ptrdiff_t>(length), out.end());
      for (std::size_t i = 0; i < count; ++i) out.insert(out.end(), run.begin(), run.end());
    } else {
      out.push_back(line);
    }
  }
  return out;
}

TEST(SimTraceTest, RepeatedPortAccessesFold) {
  // Declared before the machine, since the trace callback holds a reference to it and the machine
  // must be destroyed first.
  std::vector<std::string> lines;
  sim::ScopedMachine machine(MachineFrom(R"({"idePorts": {"present": false}})"),
                             [&lines](const std::string& line) { lines.push_back(line); });
  auto& ports = Current().ioPorts;
  for (int i = 0; i < 5; ++i) ports.PortIn(0x1F7, 1);
  ports.PortOut(0x1F6, 1, 0xA0);
  for (int i = 0; i < 3; ++i) {  // a cycle of two lines, three times
    ports.PortIn(0x1F7, 1);
    ports.PortOut(0x1F6, 1, 0xA0);
  }
  Current().kernel.GetCurrentProcessId();  // any other operation ends a fold
  ports.PortIn(0x1F7, 1);
  // A fold still being counted is held back until another operation or this call ends it, so the
  // lines must not be examined earlier.
  sim::FlushTrace();
  // The trace gives numbers in decimal: port 503 is 0x1F7, port 502 is 0x1F6 and the value 160 is
  // 0xA0.
  const std::string in = R"({"op":"PortIn","port":503,"width":1,"value":0})";
  const std::string out = R"({"op":"PortOut","port":502,"width":1,"value":160})";
  // The first PortIn after the PortOut already repeats the two lines before it.
  const std::vector<std::string> expected = {in, R"({"repeat":1,"count":4})", out, R"({"repeat":2,"count":3})"};
  // The two further lines are the process id call and the PortIn after it. Twelve port accesses
  // before that call have become four lines.
  ASSERT_EQ(lines.size(), expected.size() + 2);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), expected);
  EXPECT_NE(lines[4].find("GetCurrentProcessId"), std::string::npos);
  // This access equals earlier ones but is written in full, because a fold does not reach across
  // the other operation.
  EXPECT_EQ(lines[5], in);
}

// Whatever the order of accesses, the folded trace stands for exactly the lines made.
TEST(SimTraceTest, FoldedTraceUnfoldsToEveryLine) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::vector<std::string> lines;
    sim::ScopedMachine machine(MachineFrom("{}"), [&lines](const std::string& line) { lines.push_back(line); });
    std::vector<std::string> made;
    unsigned state = seed;
    for (int i = 0; i < 300; ++i) {
      // A simple generator with fixed seeds makes the same sequence in each run, so a failing seed
      // can be repeated. Unsigned arithmetic wraps on overflow, which the generator relies on.
      state = state * 1103515245u + 12345u;
      // Takes the higher bits of the state and reduces them to two, three or four values: seed 3
      // gives 3 % 3 + 2 = 2, and seed 2 gives 4.
      const unsigned value = (state >> 16) % (seed % 3 + 2);  // few values: many repeats
      Current().ioPorts.PortOut(0x80, 1, value);
      made.push_back(R"({"op":"PortOut","port":128,"width":1,"value":)" + std::to_string(value) + "}");
    }
    sim::FlushTrace();
    EXPECT_EQ(Unfolded(lines), made) << "seed " << seed;
    // Without this check a backend that did not fold at all would pass, since its trace would
    // unfold to itself.
    EXPECT_LT(lines.size(), made.size()) << "seed " << seed;
  }
}

TEST(SimBackendTest, DefaultMachineWhenNothingIsInstalled) {
  // No ScopedMachine is made in this test, so the values below are those of the built-in default.
  auto& p = Current();
  EXPECT_EQ(2u, p.kernel.GetVersionExA()->platformId);
  EXPECT_EQ("C:\\WINDOWS\\system32", p.kernel.GetSystemDirectoryA());
  EXPECT_TRUE(p.kernel.GetLogicalDriveStringsA().empty());
  EXPECT_EQ("HOST01", p.kernel.GetComputerNameA(16));
  EXPECT_EQ(1u, p.kernel.GetSystemInfo().numberOfProcessors);
  EXPECT_EQ(4096u, p.kernel.GetSystemInfo().pageSize);
  EXPECT_FALSE(p.kernel.IsDBCSLeadByte(0x81));
  EXPECT_EQ(0u, p.processor.Cpuid(1).eax);
}

TEST(SimBackendTest, CodePage936LeadBytes) {
  sim::ScopedMachine machine(MachineFrom(R"({"codePage": 936})"));
  auto& kernel = Current().kernel;
  // The four calls test both edges of the lead byte range, 0x81 to 0xFE. The default machine, with
  // another code page, denies 0x81.
  EXPECT_FALSE(kernel.IsDBCSLeadByte(0x80));
  EXPECT_TRUE(kernel.IsDBCSLeadByte(0x81));
  EXPECT_TRUE(kernel.IsDBCSLeadByte(0xFE));
  EXPECT_FALSE(kernel.IsDBCSLeadByte(0xFF));
}

TEST(SimBackendTest, ManyThreadsCallTheExportsAtOnce) {
  WmiResetSnapshot();  // no snapshot left by an earlier test answers in place of the machine
  sim::ScopedMachine machine(MachineFrom(R"({"processors": 4, "cpuBrand": "Brand",
      "registry": {"HARDWARE\\DESCRIPTION\\System": {"SystemBiosDate": {"sz": "01/15/19"}}}})"));
  std::vector<std::thread> threads;
  // One counter for each thread: threads write to different elements, so no lock is needed, and
  // the counters are read after the joins.
  std::vector<int> wrong(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < 50; ++i) {
        char buffer[64] = {};
        // The result is the length without the terminator. "Brand*4" is the brand, a star and the
        // number of processors, seven characters.
        if (DLL_VN_GetCpuBrand(buffer, sizeof buffer) != 7 || std::string(buffer) != "Brand*4") ++wrong[t];
        // The registry holds a year of two digits, "01/15/19", and the export returns it with
        // four, which makes ten characters.
        if (DLL_VN_GetBiosDate(buffer, sizeof buffer) != 10 || std::string(buffer) != "01/15/2019") ++wrong[t];
        if (DLL_VN_GetGUID(buffer, sizeof buffer) != 38) ++wrong[t];
      }
    });
  }
  // All threads must have finished before the counters and open resources are read, and before the
  // machine they use is removed.
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(0, wrong[t]) << "thread " << t;
  const sim::OpenResources open = sim::CountOpenResources();
  EXPECT_EQ(0, open.registryKeys);
  EXPECT_EQ(0, open.comEntries);
  EXPECT_EQ(0, open.comUnbalanced);
  EXPECT_EQ(0, open.wmiInterfaces);
}

}  // namespace
}  // namespace vornel
