#!/usr/bin/env python3
"""A Python host of the Vornel library through ctypes: the same lines as the C host
(examples/c), one "Name: value" line per fact.

    vornel_host.py PATH-OF-THE-LIBRARY

The library is loaded by its full path, never by a bare name: a bare name is searched for
along paths where anyone may have planted a library of that name. The path is that of
libvornel.so.1 (Linux, e.g. /usr/lib/x86_64-linux-gnu/libvornel.so.1) or of VornelDll.dll
(Windows, e.g. C:\\Program Files\\Example Host\\VornelDll.dll). The 32-bit DLL's exports are
stdcall, so it is loaded with ctypes.WinDLL; the 64-bit DLL and libvornel.so with ctypes.CDLL
(on 64-bit Windows the two are the same convention)."""
import ctypes
import os
import struct
import sys


class HardwareTextLengths(ctypes.Structure):
    _fields_ = [("summaryLength", ctypes.c_int32),
                ("hddLength", ctypes.c_int32),
                ("macLength", ctypes.c_int32)]


ADAPTER_ALL_BUT_ROOT = 0xF7

TEXT_FACTS = ["Vornel", "HDDInfo", "MACInfo", "CPUSerial", "LocalIP", "BIOSSerial",
              "MACAddressNetBios", "BiosDate", "CpuBrand", "ComputerName", "GUID", "MachineCode"]


def load(path):
    if not os.path.isabs(path):
        sys.exit("vornel_host.py: give the library's full path, not %r" % path)
    if sys.platform == "win32" and struct.calcsize("P") == 4:
        library = ctypes.WinDLL(path)   # 32-bit Windows: stdcall
    else:
        library = ctypes.CDLL(path)     # Linux, 64-bit Windows: the platform's C convention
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
    """The fact's bytes: its length from a call with no buffer, then the text, asked again with
    a larger buffer while it does not fit (an answer can grow between two calls)."""
    length = function(None, 0, *flags)
    while length > 0:
        buffer = ctypes.create_string_buffer(length + 1)
        again = function(buffer, length + 1, *flags)
        if again <= length:
            return buffer.raw[:max(again, 0)]
        length = again
    return b""


def shown(text, hexadecimal=False):
    if hexadecimal:
        return "".join("%02X" % c for c in text)
    return "".join("\\\\" if c == 0x5C else chr(c) if 0x20 <= c < 0x7F else "\\x%02X" % c
                   for c in text)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: vornel_host.py PATH-OF-THE-LIBRARY")
    library = load(sys.argv[1])
    for fact in TEXT_FACTS:
        function = getattr(library, "DLL_VN_Get" + fact)
        flags = (ADAPTER_ALL_BUT_ROOT,) if fact == "MACInfo" else ()
        print("%s: %s" % (fact, shown(read_text(function, *flags), fact == "MachineCode")))
    lengths = library.DLL_VN_GetHardware(None, None, None)
    print("Hardware: %d %d %d" % (lengths.summaryLength, lengths.hddLength, lengths.macLength))


if __name__ == "__main__":
    main()
