// The system identity texts against the host's own readings: the CPU serial from CPUID (or,
// with Wine's WMI present, its Win32_Processor.ProcessorId), the brand with the processor
// count, the computer name, fresh GUIDs, and the BIOS date from a SystemBiosDate value the
// host writes itself.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "../common/check.h"
#include "../common/machine_facts.h"
#include "cases.h"

namespace wine_host {
namespace {

using wine_check::Expect;
using wine_check::ExpectEqual;

constexpr char kPlaceholder[] = "LimitsOfAuthority";
constexpr char kSystemKey[] = "HARDWARE\\DESCRIPTION\\System";
constexpr char kBiosDateValue[] = "SystemBiosDate";

// HKLM\HARDWARE\DESCRIPTION\System opened for writing, with its SystemBiosDate put back as it
// was when the host is done.
class BiosDateValue {
 public:
  BiosDateValue() {
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSystemKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &m_key) != ERROR_SUCCESS) {
      m_key = nullptr;
      return;
    }
    char saved[256] = {};
    DWORD size = sizeof saved - 1;
    DWORD type = 0;
    if (RegQueryValueExA(m_key, kBiosDateValue, nullptr, &type, reinterpret_cast<BYTE*>(saved), &size) ==
        ERROR_SUCCESS) {
      m_saved = std::string(saved, size);
    }
  }
  ~BiosDateValue() {
    if (m_key == nullptr) return;
    if (m_saved) {
      RegSetValueExA(m_key, kBiosDateValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(m_saved->data()),
                     static_cast<DWORD>(m_saved->size()));
    } else {
      RegDeleteValueA(m_key, kBiosDateValue);
    }
    RegCloseKey(m_key);
  }
  BiosDateValue(const BiosDateValue&) = delete;
  BiosDateValue& operator=(const BiosDateValue&) = delete;

  bool Opened() const { return m_key != nullptr; }
  bool Set(const std::string& date) {
    return RegSetValueExA(m_key, kBiosDateValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(date.c_str()),
                          static_cast<DWORD>(date.size() + 1)) == ERROR_SUCCESS;
  }
  bool Remove() {
    const LONG status = RegDeleteValueA(m_key, kBiosDateValue);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
  }

 private:
  HKEY m_key = nullptr;
  std::optional<std::string> m_saved;
};

void CheckRegistryBiosDate(const VornelDll& dll) {
  const Export& biosDate = dll.Get("DLL_VN_GetBiosDate");
  BiosDateValue value;
  if (!Expect(value.Opened(), "the host opens HKLM\\HARDWARE\\DESCRIPTION\\System for writing")) return;
  Expect(value.Remove(), "the host removes SystemBiosDate");
  ExpectEqual(ReadText(biosDate), kPlaceholder, "without SystemBiosDate the BIOS date");

  const struct {
    const char* stored;
    const char* reported;
  } kDates[] = {
      {"01/15/19", "01/15/2019"},
      {"12/31/99", "12/31/1999"},
      {"06/15/80", "06/15/2080"},
      {"06/15/81", "06/15/1981"},
      {"", "20"},
      // Eleven bytes with the terminator: more than the usual ten-byte read, so the backend's
      // "more data" answer and its size are what bring the whole value in.
      {"01/15/2019", "01/15/2019"},
  };
  for (const auto& date : kDates) {
    if (!Expect(value.Set(date.stored), std::string("the host stores SystemBiosDate ") + date.stored)) continue;
    ExpectEqual(ReadText(biosDate), date.reported, std::string("the BIOS date from \"") + date.stored + "\"");
  }
}

void CheckGuids(const VornelDll& dll) {
  const Export& guid = dll.Get("DLL_VN_GetGUID");
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    const std::string text = ReadText(guid);
    Expect(wine_check::IsGuidText(text), "DLL_VN_GetGUID gives a braced upper-case GUID: " + text);
    for (const std::string& earlier : seen) Expect(text != earlier, "DLL_VN_GetGUID gives a new GUID each call");
    seen.push_back(text);
  }
}

}  // namespace

void CheckSystemIdentity(const VornelDll& dll, bool withWmi) {
  const std::string serial = ReadText(dll.Get("DLL_VN_GetCPUSerial"));
  const std::string alias = ReadText(dll.Get("DLL_VN_C_GetCPUSerial"));
  ExpectEqual(alias, serial, "DLL_VN_C_GetCPUSerial");
  if (withWmi) {
    ExpectEqual(serial, wine_check::WmiProcessorIdText(), "the CPU serial from Win32_Processor.ProcessorId");
  } else {
    ExpectEqual(serial, wine_check::CpuidSerialText(), "the CPU serial from CPUID leaves 1 and 3");
  }

  const std::string brand = ReadText(dll.Get("DLL_VN_GetCpuBrand"));
  const std::string cpuidBrand = wine_check::CpuidBrandText();
  if (!withWmi) {
    const std::uint32_t count = wine_check::NativeProcessorCount();
    const std::string expected = cpuidBrand.empty() ? std::string(kPlaceholder)
                                 : count > 1        ? cpuidBrand + "*" + std::to_string(count)
                                                    : cpuidBrand;
    ExpectEqual(brand, expected, "the CPU brand from CPUID with the native processor count");
  } else {
    // Wine's Win32_Processor.Name is the CPUID brand, perhaps without its surrounding spaces,
    // and the snapshot's value comes without a processor count.
    const std::size_t first = cpuidBrand.find_first_not_of(' ');
    const std::size_t last = cpuidBrand.find_last_not_of(' ');
    const std::string trimmed = first == std::string::npos ? std::string() : cpuidBrand.substr(first, last - first + 1);
    Expect(!brand.empty() && (brand == cpuidBrand || brand == trimmed),
           "the CPU brand from Win32_Processor.Name, without a processor count: got \"" + brand + "\", CPUID \"" +
               cpuidBrand + "\"");
  }

  const std::string name = wine_check::ComputerName();
  Expect(!name.empty(), "the host reads the computer name");
  ExpectEqual(ReadText(dll.Get("DLL_VN_GetComputerName")), name, "the computer name");

  CheckGuids(dll);
  // With WMI present the BIOS date is Win32_BIOS.ReleaseDate; the registry is its fallback.
  if (!withWmi) CheckRegistryBiosDate(dll);
}

}  // namespace wine_host
