// Registry reads: keys opened under HKEY_LOCAL_MACHINE or under a key the backend opened,
// values read into buffers of exactly the size asked for (ERROR_MORE_DATA and the needed size
// when they do not fit), and handles that the backend did not hand out, or has closed, refused.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

#include "../common/check.h"
#include "backend_checks.h"
#include "platform/platform.h"

namespace backend_host {
namespace {

using vornel::platform::Current;
using vornel::platform::Handle;
using vornel::platform::kKeyRead;
using vornel::platform::kLocalMachineKey;
using wine_check::Expect;
using wine_check::ExpectEqual;

// Writes known values with the Win32 registry functions and reads them back through the backend,
// so the reads are judged against data the backend did not produce. A TestKey owned by
// CheckRegistry creates the key, stores the values and removes the key again on every return path.
// A table of ValueCase rows then covers the buffer sizes, and the remaining checks go through
// nested, closed and never opened handles. The main handle has to stay open until the table and
// the missing value are done, since the last part closes it and expects refusals.
constexpr char kTestKey[] = "Software\\VornelBackendTest";

// The size is given explicitly so that a terminator can be part of the data: Bytes("abcdef", 7)
// holds six letters and the zero.
std::vector<std::uint8_t> Bytes(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return std::vector<std::uint8_t>(bytes, bytes + size);
}

// The host's own test key with a few values, deleted again at the end.
class TestKey {
 public:
  TestKey() {
    // Removes a key left by a run that did not reach the destructor, so old values cannot mix with
    // the new ones. Failure is ignored because the key is normally absent.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kTestKey);
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kTestKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr) !=
        ERROR_SUCCESS) {
      // A null key marks the failure: Set then returns false, which ends CheckRegistry at its
      // first check, and the destructor leaves the registry alone.
      m_key = nullptr;
    }
  }
  ~TestKey() {
    if (m_key == nullptr) return;
    RegCloseKey(m_key);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kTestKey);
  }
  // A copy would close the same handle and delete the key a second time.
  TestKey(const TestKey&) = delete;
  TestKey& operator=(const TestKey&) = delete;

  bool Set(const char* name, DWORD type, const std::vector<std::uint8_t>& data) {
    return m_key != nullptr &&
           RegSetValueExA(m_key, name, 0, type, data.data(), static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
  }

 private:
  HKEY m_key = nullptr;
};

// One read: the name and bufferSize go in, the rest is what must come back. The type and dataSize
// are expected even when the buffer is too small, so that a caller can retry with the right size.
struct ValueCase {
  const char* name;
  std::uint32_t bufferSize;
  std::uint32_t status;
  std::uint32_t type;
  std::uint32_t dataSize;
  std::vector<std::uint8_t> data;  // what comes back: nothing unless the read succeeded
};

}  // namespace

void CheckRegistry() {
  auto& registry = Current().registry;
  TestKey key;
  const std::uint32_t number = 0x12345678u;
  const std::vector<std::uint8_t> binary(300, 0xA5);
  // The chain stops at the first write that fails; without all four values the table below would
  // mean nothing.
  const bool stored = key.Set("Text", REG_SZ, Bytes("abcdef", 7)) && key.Set("Empty", REG_SZ, Bytes("", 1)) &&
                      key.Set("Number", REG_DWORD, Bytes(&number, 4)) && key.Set("Binary", REG_BINARY, binary);
  if (!Expect(stored, "the host writes its test values")) return;

  const auto opened = registry.RegOpenKeyExA(kLocalMachineKey, kTestKey, kKeyRead);
  if (!Expect(opened.has_value(), "RegOpenKeyExA opens HKLM\\Software\\VornelBackendTest")) return;

  const std::vector<std::uint8_t> text = Bytes("abcdef", 7);
  // An empty REG_SZ still holds one byte, its terminator, so a buffer of 0 is too small for it.
  const std::vector<std::uint8_t> empty = Bytes("", 1);
  const std::vector<std::uint8_t> numberBytes = Bytes(&number, 4);
  // "Text" is 7 bytes. Buffers of 7 and 100 both give exactly 7 bytes, so the result is cut to the
  // data and not padded to the buffer. A buffer of 6 gives ERROR_MORE_DATA, the size 7 and no
  // bytes. Size 0 is treated as one more buffer that is too small, not as a query for the size
  // that succeeds.
  const ValueCase kCases[] = {
      {"Text", 7, ERROR_SUCCESS, REG_SZ, 7, text},
      {"Text", 100, ERROR_SUCCESS, REG_SZ, 7, text},
      {"Text", 6, ERROR_MORE_DATA, REG_SZ, 7, {}},
      {"Text", 0, ERROR_MORE_DATA, REG_SZ, 7, {}},
      {"Empty", 1, ERROR_SUCCESS, REG_SZ, 1, empty},
      {"Empty", 0, ERROR_MORE_DATA, REG_SZ, 1, {}},
      {"Number", 4, ERROR_SUCCESS, REG_DWORD, 4, numberBytes},
      {"Number", 3, ERROR_MORE_DATA, REG_DWORD, 4, {}},
      {"Binary", 300, ERROR_SUCCESS, REG_BINARY, 300, binary},
      {"Binary", 299, ERROR_MORE_DATA, REG_BINARY, 300, {}},
  };
  for (const ValueCase& c : kCases) {
    const std::string form = std::string(c.name) + " with a " + std::to_string(c.bufferSize) + "-byte buffer";
    const auto value = registry.RegQueryValueExA(*opened, c.name, c.bufferSize);
    ExpectEqual(value.status, c.status, "the status of " + form);
    ExpectEqual(value.type, c.type, "the type of " + form);
    ExpectEqual(value.dataSize, c.dataSize, "the size reported for " + form);
    Expect(value.data == c.data, "the bytes of " + form);
  }
  ExpectEqual(registry.RegQueryValueExA(*opened, "Missing", 16).status, ERROR_FILE_NOT_FOUND, "a missing value");

  // A key opened under a key the backend opened.
  const auto software = registry.RegOpenKeyExA(kLocalMachineKey, "Software", kKeyRead);
  if (Expect(software.has_value(), "RegOpenKeyExA opens HKLM\\Software")) {
    // The path is relative to the parent handle, so this reaches the same key as kTestKey does
    // from HKEY_LOCAL_MACHINE.
    const auto nested = registry.RegOpenKeyExA(*software, "VornelBackendTest", kKeyRead);
    if (Expect(nested.has_value(), "RegOpenKeyExA opens a key under one it opened")) {
      ExpectEqual(registry.RegQueryValueExA(*nested, "Text", 7).status, ERROR_SUCCESS, "a value of the nested key");
      registry.RegCloseKey(*nested);
    }
    registry.RegCloseKey(*software);
    // `software` still holds the old handle value after the close, and that value must no longer
    // be accepted as a parent.
    Expect(!registry.RegOpenKeyExA(*software, "VornelBackendTest", kKeyRead).has_value(),
           "a closed key is no parent any more");
  }
  Expect(!registry.RegOpenKeyExA(kLocalMachineKey, "Software\\NoSuchVornelKey", kKeyRead).has_value(),
         "a missing key does not open");
  // The length 13 is 8 letters, the zero byte and 4 letters. Cut at the zero the path would be
  // "Software", which opened above, so the refusal shows that the rest of the string is not
  // silently dropped.
  Expect(!registry.RegOpenKeyExA(kLocalMachineKey, std::string("Software\0Wine", 13), kKeyRead).has_value(),
         "a path with a zero byte inside does not open");

  // Closed only now because the reads above need it; the old value is then used once more to show
  // that the backend refuses it.
  registry.RegCloseKey(*opened);
  const auto closed = registry.RegQueryValueExA(*opened, "Text", 7);
  ExpectEqual(closed.status, ERROR_INVALID_HANDLE, "a value of a closed key");
  Expect(closed.data.empty(), "a closed key gives no bytes");
  // An arbitrary number: it must be refused with the same status as a closed key.
  ExpectEqual(registry.RegQueryValueExA(static_cast<Handle>(0x1234), "Text", 7).status, ERROR_INVALID_HANDLE,
              "a value of a key the backend never opened");

  const auto system = registry.RegOpenKeyExA(kLocalMachineKey, "HARDWARE\\DESCRIPTION\\System", kKeyRead);
  if (Expect(system.has_value(), "RegOpenKeyExA opens HKLM\\HARDWARE\\DESCRIPTION\\System"))
    registry.RegCloseKey(*system);
}

}  // namespace backend_host
