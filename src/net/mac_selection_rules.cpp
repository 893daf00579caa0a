// The rules of the MAC selection: the cuts of the operational-adapter text and of the chosen
// MAC, the PCI entry smallest in byte order, and the upper-casing of the answer that leaves
// two-byte characters alone. Nothing here reaches the platform.
#include "net/network_identity.h"
#include "text/ascii_text.h"

namespace vornel {

void CutUpAdapterText(std::string& text) {
  const std::size_t p = text.find(';');
  if (p == std::string::npos) {
    text.clear();
  } else if (p > 0) {
    text.resize(p);
  }
}

void CutSelectedMac(std::string& text) {
  if (text.size() > 1 && text.find(';', 1) != std::string::npos) text.resize(text.find(';'));
}

std::string SmallestMac(const std::vector<AdapterRecord>& adapters) {
  std::string smallest;
  for (const AdapterRecord& adapter : adapters) {
    if (smallest.empty() || adapter.macText < smallest) smallest = adapter.macText;
  }
  return smallest;
}

void UpperCaseText(std::string& text, LeadByteTest isLeadByte) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isLeadByte != nullptr && isLeadByte(static_cast<unsigned char>(text[i]))) {
      ++i;  // the trail byte belongs to the character
      continue;
    }
    text[i] = UpperAscii(text[i]);
  }
}

}  // namespace vornel
