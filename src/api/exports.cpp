// The exported functions: each builds one collector, asks it for one text, applies the
// placeholder where the fact has one, and copies the text out by the transfer rule. No
// exception leaves an export: a call that cannot finish (memory ran out) answers as if its
// probe had found nothing, still by the transfer rule, so the host's buffer is cleared and
// terminated as for any answer. That answer is a constant, copied without allocating.
#include "vornel/vornel.h"

#include <string>
#include <string_view>

#include "api/transfer.h"
#include "collector/hardware_collector.h"
#include "collector/placeholder.h"
#include "net/network_identity.h"

namespace vornel {
namespace {

enum class Placeholder { No, Yes };

// What a fact answers when its probe found nothing: the placeholder where it has one.
constexpr std::string_view NothingFound(Placeholder placeholder) {
  return placeholder == Placeholder::Yes ? std::string_view(LimitsOfAuthority) : std::string_view();
}

template <typename Gather>
std::int32_t AnswerText(char* buffer, std::int32_t size, Placeholder placeholder, Gather gather) noexcept {
  try {
    CHardwareCollector collector;
    std::string text;
    gather(collector, text);
    if (text.empty()) return TransferResult(NothingFound(placeholder), buffer, size);
    return TransferResult(text, buffer, size);
  } catch (...) {
    return TransferResult(NothingFound(placeholder), buffer, size);
  }
}

// The triple as it stands when nothing was found: an empty summary, the disk and MAC texts
// marked missing.
HardwareTextLengths AnswerNothingFound(char* summary, char* hdd, char* mac) noexcept {
  return TransferHardwareTexts(std::string_view(), LimitsOfAuthority, LimitsOfAuthority, summary, hdd, mac);
}

}  // namespace
}  // namespace vornel

using vornel::AnswerNothingFound;
using vornel::AnswerText;
using vornel::CHardwareCollector;
using vornel::Placeholder;

extern "C" {

int32_t VORNEL_CALL DLL_VN_GetVornel(char* buffer, int32_t size) {
  return AnswerText(buffer, size, Placeholder::No,
                    [](CHardwareCollector& c, std::string& text) { c.BuildHardwareSummary(text); });
}

int32_t VORNEL_CALL DLL_VN_GetHDDInfo(char* buffer, int32_t size) {
  return AnswerText(buffer, size, Placeholder::Yes,
                    [](CHardwareCollector& c, std::string& text) { c.ReadHddInfo(text); });
}

int32_t VORNEL_CALL DLL_VN_GetMACInfo(char* buffer, int32_t size, uint32_t flags) {
  return AnswerText(buffer, size, Placeholder::Yes,
                    [flags](CHardwareCollector& c, std::string& text) { c.GetMacInfo(text, flags); });
}

int32_t VORNEL_CALL DLL_VN_GetCPUSerial(char* buffer, int32_t size) {
  return AnswerText(buffer, size, Placeholder::Yes,
                    [](CHardwareCollector& c, std::string& text) { c.ReadCpuSerial(text); });
}

int32_t VORNEL_CALL DLL_VN_GetLocalIP(char* buffer, int32_t size) {
  return AnswerText(buffer, size, Placeholder::Yes,
                    [](CHardwareCollector& c, std::string& text) { c.GetLocalIp(text); });
}

int32_t VORNEL_CALL DLL_VN_GetBIOSSerial(char* buffer, int32_t size) {
  return AnswerText(buffer, size, Placeholder::Yes,
                    [](CHardwareCollector& c, std::string& text) { c.ReadBiosSerial(text); });
}

int32_t VORNEL_CALL DLL_VN_GetMACAddressNetBios(char* buffer, int32_t size) {
  return AnswerText(buffer, size, Placeholder::Yes,
                    [](CHardwareCollector& c, std::string& text) { c.SelectIdentifyingMac(text); });
}

int32_t VORNEL_CALL DLL_VN_GetBiosDate(char* buffer, int32_t size) {
  return AnswerText(buffer, size, Placeholder::Yes,
                    [](CHardwareCollector& c, std::string& text) { c.ReadBiosDate(text); });
}

int32_t VORNEL_CALL DLL_VN_GetCpuBrand(char* buffer, int32_t size) {
  return AnswerText(buffer, size, Placeholder::Yes,
                    [](CHardwareCollector& c, std::string& text) { c.ReadCpuBrand(text); });
}

int32_t VORNEL_CALL DLL_VN_GetComputerName(char* buffer, int32_t size) {
  return AnswerText(buffer, size, Placeholder::Yes,
                    [](CHardwareCollector& c, std::string& text) { c.ReadComputerName(text); });
}

int32_t VORNEL_CALL DLL_VN_GetGUID(char* buffer, int32_t size) {
  return AnswerText(buffer, size, Placeholder::No,
                    [](CHardwareCollector& c, std::string& text) { c.CreateGuidText(text); });
}

int32_t VORNEL_CALL DLL_VN_GetMachineCode(char* buffer, int32_t size) {
  return AnswerText(buffer, size, Placeholder::No,
                    [](CHardwareCollector& c, std::string& text) { c.ReadMachineCode(text); });
}

HardwareTextLengths VORNEL_CALL DLL_VN_GetHardware(char* summary, char* hdd, char* mac) {
  try {
    CHardwareCollector collector;
    std::string summaryText, hddText, macText;
    collector.BuildHardwareTriple(summaryText, hddText, macText);
    return vornel::TransferHardwareTexts(summaryText, hddText, macText, summary, hdd, mac);
  } catch (...) {
    return AnswerNothingFound(summary, hdd, mac);
  }
}

}  // extern "C"
