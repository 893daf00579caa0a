// Loading VornelDll.dll, resolving its names, and calls through the recording thunk.
#include "vornel_exports.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdlib>

#include "../common/check.h"
#include "stack_call.h"

namespace wine_host {
namespace {

using wine_check::Expect;
using wine_check::ExpectEqual;

// Pointers and 32-bit values travel to the thunk as machine words, so one argument array serves
// both builds.
std::uintptr_t Word(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }

// A 32-bit argument as a compiled caller may pass it: on x64 with whatever the upper half of
// its register holds, which the callee must ignore.
std::uintptr_t Narrow(std::uint32_t value) { return kNarrowArgumentFill | value; }

// The sentinel of callee-saved register `i`: a pattern no callee leaves there by chance.
std::uintptr_t Sentinel(int i) {
  // The product fills the low 48 bits with a repeated byte and the XOR flips bits chosen by the
  // index, so register 1 gets 0x5EC0020202120202. On x86 the cast keeps the low half, 0x02120202,
  // and the values still differ from register to register.
  const std::uint64_t pattern = 0x5EC0'0000'0000'0000ull | (static_cast<std::uint64_t>(i + 1) * 0x0101'0101'0101ull);
  return static_cast<std::uintptr_t>(pattern ^ (static_cast<std::uint64_t>(i) << 20));
}

// The thunk's record checked against the convention: the stack left as the convention says,
// callee-saved registers kept.
StackCallRecord Call(const Export& e, std::vector<std::uintptr_t> arguments) {
  // The record carries data both ways: the thunk loads the registers from `saved` and writes them
  // back there after the call, so the sentinels must be in place first.
  StackCallRecord record{};
  for (int i = 0; i < kSavedRegisterCount; ++i) record.saved[i] = Sentinel(i);
  // Taken before the padding below, because the x86 thunk pushes exactly this many words. The x64
  // thunk ignores the count and loads four words every time, so without padding a two-argument
  // call would read past the array.
  const std::uint32_t count = static_cast<std::uint32_t>(arguments.size());
  // Unused argument registers hold noise the callee must not read.
  while (arguments.size() < kRegisterArguments) arguments.push_back(Narrow(0xBADA'4E55u) ^ arguments.size());
  CallRecordingStack(e.entry, arguments.data(), count, &record);
  ExpectEqual(static_cast<std::uint32_t>(BytesPopped(record)), ArgumentBytes(e.shape),
              e.name + " removes the argument bytes of its convention from the stack");
  // Gathers the names of the changed registers, so one failed check reports them together.
  std::string changed;
  for (int i = 0; i < kSavedRegisterCount; ++i) {
    if (record.saved[i] != Sentinel(i)) changed += std::string(" ") + kSavedRegisterNames[i];
  }
  Expect(changed.empty(), e.name + " keeps the callee-saved registers (changed:" + changed + ")");
  return record;
}

}  // namespace

// Built on the first call and kept for the life of the process, so references to it stay valid.
// The shape decides which arguments are passed and how many bytes x86 expects removed.
const std::vector<ExportName>& ExportNames() {
  static const std::vector<ExportName> names = {
      {"DLL_VN_GetVornel", nullptr, Shape::Text},
      {"DLL_VN_C_GetVornel", "DLL_VN_GetVornel", Shape::Text},
      {"DLL_VN_GetHDDInfo", nullptr, Shape::Text},
      {"DLL_VN_C_GetHDDInfo", "DLL_VN_GetHDDInfo", Shape::Text},
      {"DLL_VN_GetMACInfo", nullptr, Shape::TextWithFlags},
      {"DLL_VN_C_GetMACInfo", "DLL_VN_GetMACInfo", Shape::TextWithFlags},
      {"DLL_VN_GetCPUSerial", nullptr, Shape::Text},
      {"DLL_VN_C_GetCPUSerial", "DLL_VN_GetCPUSerial", Shape::Text},
      {"DLL_VN_GetLocalIP", nullptr, Shape::Text},
      {"DLL_VN_C_GetLocalIP", "DLL_VN_GetLocalIP", Shape::Text},
      {"DLL_VN_GetBIOSSerial", nullptr, Shape::Text},
      {"DLL_VN_GetMACAddressNetBios", nullptr, Shape::Text},
      {"DLL_VN_GetBiosDate", nullptr, Shape::Text},
      {"DLL_VN_GetCpuBrand", nullptr, Shape::Text},
      {"DLL_VN_GetComputerName", nullptr, Shape::Text},
      {"DLL_VN_GetGUID", nullptr, Shape::Text},
      {"DLL_VN_GetMachineCode", nullptr, Shape::Text},
      {"DLL_VN_GetHardware", nullptr, Shape::Hardware},
  };
  return names;
}

// Unloading leaves the entry addresses in copied `Export` values dangling, so calls must finish
// before this object goes.
VornelDll::~VornelDll() {
  if (m_module != nullptr) FreeLibrary(static_cast<HMODULE>(m_module));
}

bool VornelDll::Load(const std::string& nameOrPath) {
  m_module = LoadLibraryA(nameOrPath.c_str());
  return Expect(m_module != nullptr, "LoadLibraryA(\"" + nameOrPath + "\") loads the library (error " +
                                         std::to_string(GetLastError()) + ")");
}

// Needs a successful Load first. Entries are appended, including a missing name with a null entry,
// so a false result means some entries must not be called.
bool VornelDll::ResolveAll() {
  bool all = true;
  for (const ExportName& name : ExportNames()) {
    const void* entry = Find(name.name);
    // Expect stands left of `&&` so that it still runs, and reports, after an earlier name has
    // failed.
    all = Expect(entry != nullptr, std::string("GetProcAddress finds ") + name.name) && all;
    m_exports.push_back({name.name, entry, name.shape});
  }
  return all;
}

// The reference points into m_exports and holds until that vector grows or the object is
// destroyed. Before ResolveAll the vector is empty and a lookup aborts.
const Export& VornelDll::Get(const std::string& name) const {
  for (const Export& e : m_exports) {
    if (e.name == name) return e;
  }
  std::abort();  // a name outside the table is a mistake in the host itself
}

const void* VornelDll::Find(const char* name) const {
  if (m_module == nullptr) return nullptr;
  return reinterpret_cast<const void*>(GetProcAddress(static_cast<HMODULE>(m_module), name));
}

std::uint32_t ArgumentBytes(Shape shape) {
  // On x64 the caller owns the argument area, so the expected count is zero whatever the shape.
  if (!kCalleeRemovesArguments) return 0;
  switch (shape) {
    case Shape::Text:
      return 8;
    case Shape::TextWithFlags:
      return 12;
    case Shape::Hardware:
      return 16;
  }
  return 0;
}

std::int32_t CallText(const Export& e, char* buffer, std::int32_t size, std::uint32_t flags) {
  std::vector<std::uintptr_t> arguments = {Word(buffer), Narrow(static_cast<std::uint32_t>(size))};
  if (e.shape == Shape::TextWithFlags) arguments.push_back(Narrow(flags));
  // The thunk records the whole return register. For a 32-bit result the upper half of RAX means
  // nothing, so it is cut off before the value is read as signed.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(Call(e, arguments).result));
}

HardwareTextLengths CallHardware(const Export& e, char* summary, char* hdd, char* mac) {
  // Starting at -1 makes a length the callee did not write stand out from a true length of 0.
  HardwareTextLengths lengths = {-1, -1, -1};
  // The structure comes back through memory, so its address goes in as the first argument, ahead
  // of the three text pointers.
  const StackCallRecord record = Call(e, {Word(&lengths), Word(summary), Word(hdd), Word(mac)});
  Expect(record.result == Word(&lengths),
         e.name + " returns the hidden record pointer in its return register (got " +
             wine_check::Hex64(record.result) + ", passed " + wine_check::Hex64(Word(&lengths)) + ")");
  return lengths;
}

std::string ReadText(const Export& e, std::uint32_t flags) {
  const std::int32_t length = CallText(e, nullptr, 0, flags);
  if (!Expect(length >= 0, e.name + " reports a length of 0 or more")) return std::string();
  // The non-zero fill makes the terminator check meaningful: a length of 38 gives 39 bytes, and
  // buffer[38] becomes zero only if the export writes it.
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\x5A');
  const std::int32_t again = CallText(e, buffer.data(), length + 1, flags);
  ExpectEqual(again, length, e.name + " reports the same length twice");
  Expect(buffer[static_cast<std::size_t>(length)] == '\0', e.name + " terminates a text given one spare byte");
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace wine_host
