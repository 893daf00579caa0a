// The flag bits that name the values of the process-wide WMI snapshot, one bit a slot.
#pragma once

#include <cstdint>

namespace vornel {

constexpr std::uint32_t WMI_MAC_CONNECTED = 0x1;
constexpr std::uint32_t WMI_MAC_LIST = 0x2;
constexpr std::uint32_t WMI_DISK_SERIAL = 0x4;
constexpr std::uint32_t WMI_BIOS_SERIAL = 0x8;
constexpr std::uint32_t WMI_BIOS_DATE = 0x10;
constexpr std::uint32_t WMI_IP_ADDRESS = 0x20;
constexpr std::uint32_t WMI_CPU_NAME = 0x40;
constexpr std::uint32_t WMI_PROCESSOR_ID = 0x80;
constexpr std::uint32_t WMI_COMPUTER_NAME = 0x100;
constexpr std::uint32_t WMI_MANUFACTURER = 0x200;
constexpr std::uint32_t WMI_MODEL = 0x400;

constexpr int kWmiSlotCount = 11;

}  // namespace vornel
