#!/usr/bin/env python3
"""vornel diff on pairs of machines: a machine and the same machine after an event (a second
disk, a USB stick that becomes the first disk, a BIOS update, the host renamed, a volume
relabelled, a USB network adapter, WMI gone), each captured by vornel-sim and compared as
captures, as `vornel --json` outputs in the flat form and in the form with a facts object, and
on bad input. Exit status 0 for the same, 1 for a difference, 2 for bad input.

  diff_check.py --vornel V --sim S --machines DIR --work DIR
"""

import argparse
import copy
import json
import os
import shutil
import subprocess
import sys

failures = []

# The facts as `vornel --json` keys them and the call vornel-sim makes for each.
FACTS = [("summary", "GetVornel"), ("hddSerial", "GetHDDInfo"), ("macList", "GetMACInfo:0xF7"),
         ("cpuSerial", "GetCPUSerial"), ("cpuBrand", "GetCpuBrand"), ("biosSerial", "GetBIOSSerial"),
         ("biosDate", "GetBiosDate"), ("computerName", "GetComputerName"), ("mac", "GetMACAddressNetBios"),
         ("localIp", "GetLocalIP"), ("guid", "GetGUID"), ("machineCode", "GetMachineCode"),
         ("hardwareLengths", "GetHardware")]

NETWORK = "System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}"
STICK = {"smartVersion": {"ok": True, "deviceMap": "0x01"},
         "identify": {"serial": "  USB-STICK-0042", "model": "EXAMPLE USB STICK", "revision": "1.00"}}

# (title, base machine, patch, lines of the facts that differ, lines of the sources that
# changed, lines the report must not hold). No line at all: the two are the same (exit 0).
EVENTS = [
    ("the same machine twice", "native_workstation.json", {}, [], [], ["Facts that differ"]),
    ("a second disk, never the first", "native_workstation.json",
     {"devices": {"\\\\.\\PhysicalDrive1": STICK}}, [], [], []),
    ("a USB stick that becomes the first disk", "native_workstation.json",
     {"devices": {"\\\\.\\PhysicalDrive0": STICK}},
     ['disk serial: now "USB-STICK-0042"; was "S3Z9NB0K123456X"', "hardware summary: HDD is now"],
     ['disk serial: PhysicalDrive0 is now model "EXAMPLE USB STICK", serial "  USB-STICK-0042"; '
      'was model "EXAMPLE SSD 512GB", serial "  S3Z9NB0K123456X"'], ["BIOS serial:", "computer name:"]),
    ("a second disk WMI lists", "rich_workstation.json",
     {"wmi": {"queries": {"select SerialNumber,deviceid from win32_diskdrive": {"objects": [
         {"SerialNumber": {"text": "WD-WCAV12345678"}, "deviceid": {"text": "\\\\.\\PHYSICALDRIVE0"}},
         {"SerialNumber": {"text": "USB-STICK-0042"}, "deviceid": {"text": "\\\\.\\PHYSICALDRIVE1"}}]}}}},
     [], ['disk serial: WMI Win32_DiskDrive "\\\\.\\PHYSICALDRIVE1" is new: "USB-STICK-0042"'], ["Facts that differ"]),
    ("a BIOS update", "native_workstation.json",
     {"registry": {"HARDWARE\\DESCRIPTION\\System": {"SystemBiosDate": {"sz": "03/02/24"}}}},
     ['BIOS date: now "03/02/2024"; was "06/15/2021"'],
     ['BIOS date: registry SystemBiosDate is now "03/02/24"; was "06/15/21"'], ["disk serial:"]),
    ("the host renamed", "native_workstation.json",
     {"computerName": "RENAMED-HOST", "sockets": {"hostname": "renamed-host"}},
     ['computer name: now "RENAMED-HOST"; was "NATIVE-HOST"'],
     ['computer name: GetComputerNameA is now "RENAMED-HOST"; was "NATIVE-HOST"',
      'local IP: host name is now "renamed-host"; was "native-host"'], ["disk serial:"]),
    ("the system volume relabelled", "native_workstation.json",
     {"volumes": [{"root": "C:\\", "type": 3, "label": "Windows", "serial": "0x4A5B6C7D", "fileSystem": "NTFS",
                   "totalBytes": 500107862016}]},
     ['hardware summary: VOLNAME is now "Windows"; was "System"'], ["volumes: volume C:\\ is now"], ["machine code:"]),
    ("a USB network adapter", "native_workstation.json",
     {"adaptersInfo": {"adapters": [
         {"name": "{11111111-2222-3333-4444-555555555555}", "address": "001a2b3c4d5e", "ip": "192.168.1.20"},
         {"name": "{22222222-3333-4444-5555-666666666666}", "address": "00e04c680001", "ip": "10.1.2.3"},
         {"name": "{66666666-7777-8888-9999-AAAAAAAAAAAA}", "address": "8cae4cf01234"},
         {"name": "{77777777-8888-9999-AAAA-BBBBBBBBBBBB}", "address": "0a0b0c0d0e0f"}]},
      "registry": {NETWORK + "\\{77777777-8888-9999-AAAA-BBBBBBBBBBBB}\\Connection":
                   {"PnpInstanceID": {"sz": "USB\\VID_0BDA&PID_8153\\1"}, "MediaSubType": {"dword": 1}}}},
     ['MAC list: now "00-1a-2b-3c-4d-5e;00-e0-4c-68-00-01;8c-ae-4c-f0-12-34;0a-0b-0c-0d-0e-0f;"'],
     ['MAC: adapter {77777777-8888-9999-AAAA-BBBBBBBBBBBB} is new: address 0a0b0c0d0e0f, bus "USB\\VID_0BDA&PID_8153\\1", medium 1'],
     ["MAC: now"]),
    ("WMI unavailable", "rich_workstation.json", {"wmi": {"connect": "ConnectServer"}},
     ['BIOS serial: now "Award Modular BIOS-AWD-SN-998877"; was "CZC1234XYZ"'],
     ["WMI: connection is now ConnectServer; was ok"], []),
]


def check(condition, message):
    if not condition:
        failures.append(message)


def merge(base, patch):
    out = copy.deepcopy(base)
    for key, value in patch.items():
        if isinstance(value, dict) and isinstance(out.get(key), dict):
            out[key] = merge(out[key], value)
        else:
            out[key] = copy.deepcopy(value)
    return out


def run(command):
    result = subprocess.run(command, capture_output=True, stdin=subprocess.DEVNULL, timeout=60)
    return result.returncode, result.stdout.decode("latin-1"), result.stderr.decode("latin-1")


def write(path, text):
    with open(path, "w", encoding="latin-1") as f:
        f.write(text)
    return path


def answers(sim, machine):
    """What vornel --json=1 prints for the machine, from vornel-sim's answers."""
    status, out, err = run([sim, machine] + [call for _, call in FACTS])
    if status != 0:
        sys.exit("vornel-sim %s failed: %s" % (machine, err))
    lines = [json.loads(line) for line in out.splitlines() if line.startswith('{"call"')]
    facts = {}
    for (key, _), line in zip(FACTS, lines):
        if key == "hardwareLengths":
            facts[key] = ",".join(str(n) for n in line["lengths"])
        elif key == "machineCode":
            facts[key] = line["text"].encode("latin-1").hex().upper()
        else:
            facts[key] = line["text"]
    return facts


def with_facts_object(flat, sources):
    """The form with "jsonFormatVersion" and a facts object of value, source and status."""
    out = {"jsonFormatVersion": 2}
    out.update(flat)
    out["hardwareLengths"] = [int(n) for n in flat["hardwareLengths"].split(",")]
    out["facts"] = {key: {"value": out[key], "source": sources.get(key), "status": "ok"} for key in flat}
    return out


def expect(title, command, status, present, absent):
    got, out, err = run(command)
    check(got == status, "%s: exit %d, expected %d\n%s%s" % (title, got, status, out, err))
    for line in present:
        check(line in out, "%s: the report lacks %r:\n%s" % (title, line, out))
    for line in absent:
        check(line not in out, "%s: the report holds %r:\n%s" % (title, line, out))
    return out


def events(args):
    for number, (title, base_name, patch, fact_lines, source_lines, absent) in enumerate(EVENTS):
        base = json.load(open(os.path.join(args.machines, base_name), encoding="latin-1"))
        machines = [write(os.path.join(args.work, "%d-%s.json" % (number, side)), json.dumps(m))
                    for side, m in (("before", base), ("after", merge(base, patch)))]
        captures = []
        for machine in machines:
            status, out, err = run([args.sim, machine, "--capture"])
            check(status == 0, "%s: capture failed: %s" % (title, err))
            captures.append(write(machine.replace(".json", ".captured.json"), out))
        differ = bool(fact_lines or source_lines)
        same = [] if differ else ["The same: every fact and every source"]
        expect(title + " (captures)", [args.vornel, "diff"] + captures, 1 if differ else 0,
               fact_lines + source_lines + same, absent)
        # The same pair as --json outputs: the facts alone.
        flat = [answers(args.sim, machine) for machine in machines]
        same = [] if fact_lines else ["The same: every fact is the same"]
        files = [write(os.path.join(args.work, "%d-%s.answers.json" % (number, side)), json.dumps(f))
                 for side, f in zip(("before", "after"), flat)]
        expect(title + " (--json=1)", [args.vornel, "diff"] + files, 1 if fact_lines else 0, fact_lines + same,
               absent + ["Sources that changed"])
        files = [write(os.path.join(args.work, "%d-%s.answers2.json" % (number, side)),
                       json.dumps(with_facts_object(f, {}), ensure_ascii=False))
                 for side, f in zip(("before", "after"), flat)]
        expect(title + " (--json, facts object)", [args.vornel, "diff"] + files, 1 if fact_lines else 0,
               fact_lines + same, absent + ["Sources that changed"])


def sources_in_json(args):
    """The facts object's source is named where a fact came from elsewhere."""
    flat = answers(args.sim, os.path.join(args.machines, "native_workstation.json"))
    changed = dict(flat, hddSerial="OTHER-SERIAL")
    files = [write(os.path.join(args.work, "source-%s.json" % side), json.dumps(with_facts_object(f, {"hddSerial": src})))
             for side, f, src in (("a", flat, "SMART identify"), ("b", changed, "storage descriptor serial"))]
    expect("sources in the facts object", [args.vornel, "diff"] + files, 1,
           ['disk serial: now "OTHER-SERIAL"; was "S3Z9NB0K123456X" (from storage descriptor serial; was from SMART identify)'],
           [])
    # A capture against the output of --json: the facts alone.
    status, out, _ = run([args.sim, os.path.join(args.machines, "native_workstation.json"), "--capture"])
    capture = write(os.path.join(args.work, "plain.captured.json"), out)
    expect("a capture against --json", [args.vornel, "diff", capture, files[0]], 0, ["The same: every fact"], [])
    return capture


def this_machine(args):
    """This machine's answers in both forms of vornel --json are the same facts."""
    files = []
    for form in ("--json", "--json=1"):
        status, out, err = run([args.vornel, form])
        check(status == 0, "vornel %s: exit %d (%s)" % (form, status, err.strip()))
        files.append(write(os.path.join(args.work, "this%s.json" % form.replace("=", "")), out))
    expect("this machine, vornel --json against --json=1", [args.vornel, "diff"] + files, 0, ["The same: every fact"], [])


def bad_input(args, capture):
    key = os.path.join(args.work, "mask.key")
    with open(os.open(key, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600), "wb") as f:
        f.write(bytes(range(32)))
    machine = os.path.join(args.machines, "native_workstation.json")
    masked = []
    for side in ("a", "b"):
        status, out, _ = run([args.sim, machine, "--capture", "--mask-key", key])
        masked.append(write(os.path.join(args.work, "masked-%s.json" % side), out))
    expect("two masked captures of one machine under one key", [args.vornel, "diff"] + masked, 0,
           ["The facts are not compared", "The same: every fact and every source"], [])
    answers_file = write(os.path.join(args.work, "answers.json"), json.dumps(answers(args.sim, machine)))
    directory = os.path.join(args.work, "a-directory")
    os.makedirs(directory)
    cases = [
        ("a masked capture against --json", [masked[0], answers_file], "holds no answers"),
        ("a missing file", [capture, os.path.join(args.work, "missing.json")], "cannot be opened"),
        ("a directory", [capture, directory], "cannot be read"),
        ("not JSON", [capture, write(os.path.join(args.work, "text.json"), "hello\n")], "not JSON"),
        ("an empty file", [capture, write(os.path.join(args.work, "empty.json"), "")], "not JSON"),
        ("JSON cut short", [capture, write(os.path.join(args.work, "cut.json"), '{"summary": "BIOS:')], "not JSON"),
        ("a JSON list", [capture, write(os.path.join(args.work, "list.json"), "[1, 2]")], "not a JSON object"),
        ("an object of neither kind", [capture, write(os.path.join(args.work, "other.json"), '{"name": "x"}')],
         "none of their fields"),
        ("nesting without end", [capture, write(os.path.join(args.work, "deep.json"), "[" * 100000)], "not JSON"),
        ("one file", [capture], "diff takes two files"),
        ("three files", [capture, capture, capture], "diff takes two files"),
        ("an option it does not take", [capture, capture, "--bogus"], "unrecognized option '--bogus'"),
    ]
    for title, files, message in cases:
        status, out, err = run([args.vornel, "diff"] + files)
        check(status == 2, "%s: exit %d, expected 2 (%s)" % (title, status, err.strip()))
        check(message in err, "%s: the message %r does not say %r" % (title, err.strip(), message))
        check(out == "", "%s: something on standard output: %r" % (title, out))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vornel", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--machines", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    events(args)
    capture = sources_in_json(args)
    this_machine(args)
    bad_input(args, capture)
    for failure in failures:
        print("FAIL: " + failure)
    if failures:
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
