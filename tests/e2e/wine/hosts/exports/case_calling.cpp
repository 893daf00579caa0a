// The binary interface: each second name is the same entry as its main name, and every export,
// called as a compiled caller of the build's architecture calls it, keeps the convention: on
// x86 stdcall (exactly its argument bytes removed, 16 for DLL_VN_GetHardware with its hidden
// record pointer; EBX, ESI, EDI and EBP kept); on x64 the Windows x64 convention (the stack
// untouched, 32-bit arguments read from the low halves of their registers, every callee-saved
// register kept, the hidden record pointer returned in RAX).
#include <cstdint>

#include "../common/check.h"
#include "cases.h"

namespace wine_host {

void CheckCallingConvention(const VornelDll& dll) {
  using wine_check::Expect;
  using wine_check::ExpectEqual;
  for (const ExportName& name : ExportNames()) {
    if (name.mainName == nullptr) continue;
    Expect(dll.Find(name.name) == dll.Find(name.mainName),
           std::string(name.name) + " is the same entry point as " + name.mainName);
  }
  for (const Export& e : dll.Exports()) {
    switch (e.shape) {
      case Shape::Text:
        Expect(CallText(e, nullptr, 0) >= 0, e.name + " answers a size query");
        break;
      case Shape::TextWithFlags:
        for (const std::uint32_t flags : {0u, ADAPTER_PCI, ADAPTER_ALL_BUT_ROOT, 0xFFFFFFFFu}) {
          Expect(CallText(e, nullptr, 0, flags) >= 0,
                 e.name + " answers a size query with flags " + wine_check::Hex32(flags));
        }
        break;
      case Shape::Hardware: {
        const HardwareTextLengths lengths = CallHardware(e, nullptr, nullptr, nullptr);
        Expect(lengths.summaryLength >= 0 && lengths.hddLength >= 0 && lengths.macLength >= 0,
               e.name + " fills the record with three lengths");
        break;
      }
    }
  }
}

}  // namespace wine_host
