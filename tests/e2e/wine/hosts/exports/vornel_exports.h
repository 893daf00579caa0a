// VornelDll.dll as a host sees it: loaded with LoadLibraryA, its eighteen names resolved with
// GetProcAddress, and every call made through the recording thunk, so each call also checks
// that the callee left the stack as its convention says (stdcall on x86: its arguments
// removed; x64: untouched) and kept the callee-saved registers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vornel/vornel.h"

namespace wine_host {

enum class Shape { Text, TextWithFlags, Hardware };

struct ExportName {
  const char* name;
  const char* mainName;  // the entry this name is a second name of; null for a main name
  Shape shape;
};

// All eighteen exported names.
const std::vector<ExportName>& ExportNames();

struct Export {
  std::string name;
  const void* entry = nullptr;
  Shape shape = Shape::Text;
};

class VornelDll {
 public:
  VornelDll() = default;
  ~VornelDll();
  VornelDll(const VornelDll&) = delete;
  VornelDll& operator=(const VornelDll&) = delete;

  // LoadLibraryA with the name or path given; false (with a failed check) when it fails.
  bool Load(const std::string& nameOrPath);
  // GetProcAddress for every name; false (with failed checks) when any is missing.
  bool ResolveAll();
  const std::vector<Export>& Exports() const { return m_exports; }
  const Export& Get(const std::string& name) const;
  const void* Find(const char* name) const;
  // The loaded module's handle (an HMODULE), null before Load.
  void* Module() const { return m_module; }

 private:
  void* m_module = nullptr;
  std::vector<Export> m_exports;
};

// The argument bytes an export removes: with stdcall 8, 12, or 16 for DLL_VN_GetHardware (its
// three pointers and the hidden record pointer); on x64 none.
std::uint32_t ArgumentBytes(Shape shape);

// A text export called as (buffer, size) or (buffer, size, flags).
std::int32_t CallText(const Export& e, char* buffer, std::int32_t size, std::uint32_t flags = ADAPTER_ALL_BUT_ROOT);
// DLL_VN_GetHardware: also checks that EAX returns the hidden record pointer.
HardwareTextLengths CallHardware(const Export& e, char* summary, char* hdd, char* mac);

// The whole text: a size query, then a call with length + 1 bytes.
std::string ReadText(const Export& e, std::uint32_t flags = ADAPTER_ALL_BUT_ROOT);

}  // namespace wine_host
