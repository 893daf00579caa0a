#!/usr/bin/env python3
"""Checks what `vornel-sim MACHINE --explain` says about a fact: the lines of the fact's block
must match the expected patterns in order (other lines may come between them).

  explain_check.py --sim S --machines DIR
"""

import argparse
import os
import re
import subprocess
import sys


def text(*pieces):
    """A pattern of literal pieces, anything between them."""
    return ".*".join(re.escape(piece) for piece in pieces)


# machine file, fact label, patterns in the order the lines must come
CASES = [
    ("snapshot_fails_scsi_answers.json", "Disk serial", [
        text("companion library: no answer: LoadLibraryA", "Ostrevi", "-> failed"),
        text('WMI snapshot: disk serial: no answer: ConnectServer "ROOT\\CIMV2" -> failed (hr 0x8'),
        text('SMART identify: no answer: DeviceIoControl SMART_RCV_DRIVE_DATA (0x0007C088) on "\\\\.\\PhysicalDrive0"',
             "-> failed"),
        text("SCSI miniport identify: answered"),
    ]),
    ("snapshot_fails_scsi_answers.json", "BIOS serial", [
        text('WMI snapshot: BIOS serial: no answer: ConnectServer "ROOT\\CIMV2" -> failed'),
        text("firmware memory: answered"),
    ]),
    # Both adapters are down: the operational-adapter table answers without error but with
    # nothing, and the PCI adapters of the adapter table answer.
    ("native_workstation.json", "MAC", [
        text("WMI snapshot: adapter MACs: no answer"),
        text("operational adapters: no answer: every call succeeded but gave no usable value", "GetAdaptersAddresses"),
        text("PCI adapters of the adapter table: answered"),
    ]),
    ("native_workstation.json", "Local IP", [
        text("host name and addresses: answered"),
        text("own TCP connection: answered"),
    ]),
    ("native_workstation.json", "Disk serial", [
        text("WMI snapshot: disk serial: no answer"),
        text("SMART identify: answered"),
    ]),
]


def block(text, label):
    lines = text.splitlines()
    for i, line in enumerate(lines):
        if line.startswith(label + " ("):
            end = i + 1
            while end < len(lines) and lines[end].startswith("  "):
                end += 1
            return lines[i:end]
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--machines", required=True)
    args = parser.parse_args()
    failed = 0
    for machine, label, patterns in CASES:
        result = subprocess.run([args.sim, os.path.join(args.machines, machine), "--explain"], capture_output=True)
        text = result.stdout.decode("latin-1")
        lines = block(text, label)
        where = "%s, %s" % (machine, label)
        if result.returncode != 0 or lines is None:
            print("FAIL %s: no explanation (exit %d)\n%s" % (where, result.returncode, text))
            failed += 1
            continue
        at = 1
        for pattern in patterns:
            while at < len(lines) and not re.search(pattern, lines[at]):
                at += 1
            if at == len(lines):
                print("FAIL %s: no line after the earlier ones matches %s\n%s" % (where, pattern, "\n".join(lines)))
                failed += 1
                break
            at += 1
    if failed:
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
