#!/usr/bin/env python3
"""The command lines of vornel and vornel-sim, and the JSON of vornel --json.

    cli_check.py --vornel VORNEL --sim VORNEL_SIM --version X.Y.Z --schema SCHEMA
                 --machines DIR...

Checks: --help and --version on standard output with exit 0; each bad command line named on
standard error with exit 2; a full standard output (/dev/full) reported with exit 1; -o - and
-o FILE; vornel get FACT for every fact --help lists, against the JSON; the JSON of this
machine and of every simulated machine in DIR against the schema; format 1 as the previous
release wrote it; bytes outside ASCII in either format; the facts' statuses on a machine where
little answers; vornel-sim's text without hex unless --hex."""
import argparse
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

import jsonschema

FACT_KEYS = {"summary": "summary", "disk-serial": "hddSerial", "mac-list": "macList", "cpu-serial": "cpuSerial",
             "cpu-brand": "cpuBrand", "bios-serial": "biosSerial", "bios-date": "biosDate",
             "computer-name": "computerName", "mac": "mac", "local-ip": "localIp", "guid": "guid",
             "machine-code": "machineCode", "hardware-lengths": "hardwareLengths"}

problems = []


def check(condition, message):
    if not condition:
        problems.append(message)
    return condition


def run(args, stdout=subprocess.PIPE):
    done = subprocess.run(args, stdout=stdout, stderr=subprocess.PIPE, timeout=120)
    return done.returncode, done.stdout or b"", done.stderr.decode("utf-8", "replace")


def check_usage(vornel, sim, version):
    status, out, err = run([vornel, "--help"])
    text = out.decode()
    check(status == 0 and text.startswith("Usage: vornel") and err == "",
          "vornel --help: exit %d, stderr %r" % (status, err))
    for name in FACT_KEYS:
        check(re.search(r"\b%s\b" % re.escape(name), text), "vornel --help does not list the fact %s" % name)
    for command in ("get", "explain", "capture", "facts", "diff"):
        check("vornel %s" % command in text, "vornel --help does not show vornel %s" % command)
    status, out, err = run([vornel, "--version"])
    check(status == 0 and out.decode() == "vornel %s\n" % version, "vornel --version: %d %r" % (status, out))
    status, out, err = run([sim, "--help"])
    check(status == 0 and out.decode().startswith("Usage: vornel-sim"), "vornel-sim --help: exit %d" % status)
    status, out, err = run([sim, "--version"])
    check(status == 0 and out.decode() == "vornel-sim %s\n" % version, "vornel-sim --version: %r" % out)

    # Each bad command line: exit 2, named on standard error, nothing on standard output.
    cases = [
        ([vornel, "--bogus"], "vornel: unrecognized option '--bogus'"),
        ([vornel, "--json=3"], "vornel: invalid value '3' for '--json'"),
        ([vornel, "--flags", "0xZZ"], "vornel: invalid value '0xZZ' for '--flags'"),
        ([vornel, "--flags", "4294967296"], "vornel: invalid value '4294967296' for '--flags'"),
        ([vornel, "--flags"], "vornel: option '--flags' requires"),
        ([vornel, "-o"], "vornel: option '-o' requires"),
        ([vornel, "stray"], "vornel: unknown command 'stray'"),
        ([vornel, "get"], "vornel: get needs the name of a fact"),
        ([vornel, "get", "nope"], "vornel: unknown fact 'nope'"),
        ([vornel, "get", "guid", "mac"], "vornel: unexpected argument 'mac'"),
        ([vornel, "get", "--bogus"], "vornel: unrecognized option '--bogus'"),
        ([vornel, "explain", "--bogus"], "vornel: unrecognized option '--bogus'"),
        ([vornel, "explain", "extra"], "vornel: unexpected argument 'extra'"),
        ([vornel, "capture", "--bogus"], "vornel: unrecognized option '--bogus'"),
        ([vornel, "capture", "--mask-key"], "vornel: option '--mask-key' requires"),
        ([sim, "--bogus"], "vornel-sim: the machine file comes first"),
        ([sim], "vornel-sim: the machine file is missing"),
        ([sim, "m.json", "--bogus"], "vornel-sim: unrecognized option '--bogus'"),
        ([sim, "m.json", "--fail-at", "0"], "vornel-sim: --fail-at takes"),
    ]
    for args, message in cases:
        status, out, err = run(args)
        check(status == 2 and err.startswith(message) and out == b"",
              "%s: exit %d, stdout %r, stderr %r; expected exit 2 and %r" % (" ".join(args[1:]), status, out[:80],
                                                                            err, message))


def check_output(vornel):
    # A write error on standard output is a failure, said so.
    for args in (["--json"], ["--json=1"], [], ["get", "machine-code"], ["explain"], ["--help"], ["--flags", "0xF7"]):
        with open("/dev/full", "wb") as full:
            status, _, err = run([vornel] + args, stdout=full)
        check(status == 1 and "vornel: write error on standard output" in err,
              "vornel %s > /dev/full: exit %d, stderr %r" % (" ".join(args), status, err))
    with tempfile.TemporaryDirectory() as work:
        status, out, err = run([vornel, "--json", "-o", "-"])
        check(status == 0 and json.loads(out)["jsonFormatVersion"] == 2, "vornel --json -o -: exit %d" % status)
        path = os.path.join(work, "facts.json")
        status, out, err = run([vornel, "--json", "-o", path])
        check(status == 0 and out == b"" and json.load(open(path, "rb"))["jsonFormatVersion"] == 2,
              "vornel --json -o FILE: exit %d, stdout %r" % (status, out[:80]))
        status, out, err = run([vornel, "--json", "-o", os.path.join(work, "missing", "facts.json")])
        check(status == 1 and "vornel: cannot open" in err, "vornel -o into a missing folder: exit %d" % status)


def check_json(vornel, schema):
    status, out, err = run([vornel, "--json"])
    check(status == 0 and out.endswith(b"\n") and out.count(b"\n") == 1, "vornel --json: exit %d, one line" % status)
    latest = json.loads(out.decode("utf-8"))
    jsonschema.validate(latest, schema, cls=jsonschema.Draft202012Validator)
    # vornel get FACT gives the same as the JSON (the GUID is new on every call).
    for name, key in FACT_KEYS.items():
        status, out, err = run([vornel, "get", name])
        value = latest[key]
        if key == "hardwareLengths":
            value = ",".join(str(n) for n in value)
        if key == "guid":
            check(status == 0 and re.fullmatch(rb"\{[0-9A-F-]{36}\}\n", out), "vornel get guid: %r" % out)
        else:
            check(status == 0 and out.decode("utf-8", "surrogateescape") == value + "\n",
                  "vornel get %s: %r, the JSON has %r" % (name, out, value))
    # Format 1: the previous release's object, every value a string.
    status, out, err = run([vornel, "--json=1"])
    old = json.loads(out.decode("ascii"))
    check("jsonFormatVersion" not in old and "facts" not in old, "vornel --json=1 has format 2's keys")
    check(all(isinstance(v, str) for k, v in old.items() if k != "summaryPieces"), "vornel --json=1: a value not a string")
    check(re.fullmatch(r"\d+,\d+,\d+", old["hardwareLengths"]), "vornel --json=1: hardwareLengths %r" % old["hardwareLengths"])
    flat = {k: v for k, v in latest.items() if k not in ("jsonFormatVersion", "facts", "guid", "hardwareLengths")}
    check(all(old[k] == v for k, v in flat.items()), "vornel --json=1 and --json disagree on a flat key")
    status, out, err = run([vornel, "--json", "--flags", "0x37"])
    flags = json.loads(out)
    check(flags.get("jsonFormatVersion") == 2 and flags.get("flags") == 0x37 and isinstance(flags.get("macList"), str),
          "vornel --json --flags 0x37: %r" % flags)
    status, out, err = run([vornel, "--json=1", "--flags", "0x37"])
    check(json.loads(out).get("flags") == "0x37", "vornel --json=1 --flags 0x37: %r" % out)


def check_sim(sim, schema, machines):
    for machine in machines:
        status, out, err = run([sim, machine, "--json"])
        if not check(status == 0, "vornel-sim %s --json: exit %d %s" % (machine, status, err)):
            continue
        try:
            jsonschema.validate(json.loads(out.decode("utf-8")), schema, cls=jsonschema.Draft202012Validator)
        except jsonschema.ValidationError as error:
            check(False, "%s: %s" % (os.path.basename(machine), error.message))
    by_name = {os.path.basename(m): m for m in machines}
    # Where little answers: each status as the library's answers have it.
    if "poor.json" in by_name:
        facts = json.loads(run([sim, by_name["poor.json"], "--json"])[1])["facts"]
        expected = {"hddSerial": ("fallback", None), "biosSerial": ("fallback", None),
                    "computerName": ("fallback", None), "biosDate": ("placeholder", None),
                    "macList": ("placeholder", None), "cpuSerial": ("ok", "CPUID"),
                    "guid": ("ok", "CoCreateGuid"), "summary": ("placeholder", None),
                    "hardwareLengths": ("placeholder", None)}
        for key, (status, source) in expected.items():
            got = (facts[key]["status"], facts[key]["source"])
            check(got == (status, source), "poor.json: %s is %r, expected %r" % (key, got, (status, source)))
    # Bytes outside ASCII: UTF-8 as it stands, a lone byte as \u00XX; format 1 escapes both.
    if "utf8_label.json" in by_name:
        machine = by_name["utf8_label.json"]
        out = run([sim, machine, "--json"])[1]
        out.decode("utf-8")  # the object is UTF-8 whatever the bytes
        check(b'"VOLNAME":"Caf\xc3\xa9 \\u00e9"' in out, "utf8_label.json: the label is not UTF-8 in --json: %r" % out)
        check(json.loads(out)["summaryPieces"]["VOLNAME"] == "Caf\u00e9 \u00e9", "utf8_label.json: the label decodes wrong")
        facts = json.loads(out)["facts"]
        check(facts["hddSerial"] == {"value": "WD-WCAV12345678", "source": "WMI snapshot: disk serial", "status": "ok"},
              "utf8_label.json: hddSerial %r" % facts["hddSerial"])
        old = run([sim, machine, "--json=1"])[1]
        check(b'"VOLNAME":"Caf\\u00c3\\u00a9 \\u00e9"' in old, "utf8_label.json: --json=1 changed: %r" % old)
    # The text of an answer without the buffer's hex, unless --hex.
    machine = machines[0]
    plain = json.loads(run([sim, machine, "GetHDDInfo"])[1])
    check("hex" not in plain and "text" in plain, "vornel-sim without --hex: %r" % plain)
    hexed = json.loads(run([sim, machine, "--hex", "GetHDDInfo@12"])[1])
    check(len(hexed.get("hex", "")) == 24, "vornel-sim --hex GetHDDInfo@12: %r" % hexed)
    record = json.loads(run([sim, machine, "GetHardware"])[1])
    check("hex" not in record and len(record["text"]) == 3, "vornel-sim GetHardware without --hex: %r" % record)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vornel", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--schema", required=True)
    parser.add_argument("--machines", nargs="+", required=True)
    options = parser.parse_args()
    with open(options.schema, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    machines = sorted(m for d in options.machines for m in glob.glob(os.path.join(d, "*.json")))
    check_usage(options.vornel, options.sim, options.version)
    check_output(options.vornel)
    check_json(options.vornel, schema)
    check_sim(options.sim, schema, machines)
    for problem in problems:
        print("FAIL: " + problem)
    if problems:
        return 1
    print("cli: conventions, write errors, vornel get, JSON against its schema on this machine and %d simulated ones"
          % len(machines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
