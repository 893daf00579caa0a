#!/usr/bin/env python3
"""A Python host of the Vornel library through ctypes: the same lines as the C host
(examples/c), one "Name: value" line per fact.

    vornel_host.py [PATH-OF-libvornel.so]

Without a path the library is found as the system's dynamic linker finds it (installed from
the package: libvornel.so.1 in the library directory)."""
import ctypes
import ctypes.util
import sys


class HardwareTextLengths(ctypes.Structure):
    _fields_ = [("summaryLength", ctypes.c_int32),
                ("hddLength", ctypes.c_int32),
                ("macLength", ctypes.c_int32)]


ADAPTER_ALL_BUT_ROOT = 0xF7

TEXT_FACTS = ["Vornel", "HDDInfo", "MACInfo", "CPUSerial", "LocalIP", "BIOSSerial",
              "MACAddressNetBios", "BiosDate", "CpuBrand", "ComputerName", "GUID", "MachineCode"]


def load(path):
    if path is None:
        path = ctypes.util.find_library("vornel")
        if path is None:
            sys.exit("vornel_host.py: libvornel.so is not installed; give its path")
    library = ctypes.CDLL(path)
    for fact in TEXT_FACTS:
        function = getattr(library, "DLL_VN_Get" + fact)
        function.restype = ctypes.c_int32
        function.argtypes = [ctypes.c_char_p, ctypes.c_int32]
        if fact == "MACInfo":
            function.argtypes.append(ctypes.c_uint32)
    library.DLL_VN_GetHardware.restype = HardwareTextLengths
    library.DLL_VN_GetHardware.argtypes = [ctypes.c_char_p] * 3
    return library


def read_text(function, *flags):
    """The fact's bytes: its length from a call with no buffer, then the text."""
    length = function(None, 0, *flags)
    if length <= 0:
        return b""
    buffer = ctypes.create_string_buffer(length + 1)
    again = function(buffer, length + 1, *flags)
    return buffer.raw[:min(length, again)]


def shown(text, hexadecimal=False):
    if hexadecimal:
        return "".join("%02X" % c for c in text)
    return "".join("\\\\" if c == 0x5C else chr(c) if 0x20 <= c < 0x7F else "\\x%02X" % c
                   for c in text)


def main():
    if len(sys.argv) > 2:
        sys.exit("usage: vornel_host.py [PATH-OF-libvornel.so]")
    library = load(sys.argv[1] if len(sys.argv) == 2 else None)
    for fact in TEXT_FACTS:
        function = getattr(library, "DLL_VN_Get" + fact)
        flags = (ADAPTER_ALL_BUT_ROOT,) if fact == "MACInfo" else ()
        print("%s: %s" % (fact, shown(read_text(function, *flags), fact == "MachineCode")))
    lengths = library.DLL_VN_GetHardware(None, None, None)
    print("Hardware: %d %d %d" % (lengths.summaryLength, lengths.hddLength, lengths.macLength))


if __name__ == "__main__":
    main()
