#!/usr/bin/env python3
"""Runs scenario cases against vornel-sim and checks the lines it prints.

A case file (tests/scenario/cases/*.case) holds one or more cases. Lines before the first
"case:" line are defaults for every case of the file; each "case: TITLE" starts a case.
A directive's value may continue on the following indented lines.

  machine: NAME.json       a machine file in tests/scenario/machines/
  machine: {...}           an inline machine (JSON)
  machine-text: TEXT       a machine file's text exactly as written (for malformed files)
  machine-path: PATH       a path handed to vornel-sim as it stands (for a missing file)
  patch: {...}             merged over the machine (objects merge, other values replace)
  calls: CALL CALL ...     the calls, as vornel-sim takes them
  trace: yes               run with --trace
  exit: N                  the expected exit status (default 0)
  stderr: TEXT             a text the standard error must contain
  expect: {...}            a line with at least these fields; expect lines match output
                           lines in order (other lines may come between them)
  never: {...}             no output line has these fields
  count: N {...}           exactly N output lines have these fields
  distinct: FIELD          the result lines of the calls all differ in FIELD
  transfer-rule: CALL ...  the transfer rule, checked on each call whatever its text
  hardware-rule: yes       the rule of GetHardware's three buffers, whatever the texts

Field values match when equal; a "0x..." text in an expectation also matches the same number,
{"$re": "PATTERN"} matches a text the pattern matches whole, {"$not": VALUE} matches
anything VALUE does not match, and {"$any": true} matches anything (a list element to skip). Nothing beyond the standard library is needed.

Digests are computed here, by Python's hashlib (OpenSSL), never taken from the library: in an
expectation {"$md5": TEXT} stands for the 32 upper-case hex digits of the MD5 of TEXT's bytes
(characters U+0000 to U+00FF are the bytes, as in machine files), {"$code": TEXT} for the
machine code of the ingredient TEXT (its digest's bytes before the first zero byte, as "text"
shows them), {"$code-length": TEXT} for that code's length, and {"$concat": [PART, ...]} for
the parts joined, each a text or one of these forms.
"""

import argparse
import copy
import hashlib
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
MACHINES = os.path.join(HERE, "machines")
LIST_DIRECTIVES = ("expect", "never", "count", "distinct", "transfer-rule")


class CaseError(Exception):
    pass


# ---------------------------------------------------------------- reading cases

def read_directives(path):
    """(line number, name, value) for each directive of a case file."""
    directives = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            if line[0] in " \t":
                if not directives:
                    raise CaseError("%s:%d: a continuation line before any directive" % (path, number))
                n, name, value = directives[-1]
                directives[-1] = (n, name, value + "\n" + line.strip())
                continue
            name, sep, value = line.partition(":")
            if not sep:
                raise CaseError("%s:%d: expected 'name: value'" % (path, number))
            directives.append((number, name.strip(), value.strip()))
    return directives


def parse_json(value, where):
    try:
        return json.loads(value)
    except ValueError as error:
        raise CaseError("%s: malformed JSON: %s" % (where, error))


def new_case(title):
    return {"title": title, "machine": None, "patches": [], "calls": [], "trace": False, "exit": 0,
            "stderr": [], "expect": [], "never": [], "count": [], "distinct": [], "transfer-rule": [],
            "hardware-rule": False}


def apply_directive(case, path, number, name, value):
    where = "%s:%d" % (path, number)
    if name == "machine":
        if value.startswith("{"):
            case["machine"] = parse_json(value, where)
        else:
            with open(os.path.join(MACHINES, value), encoding="utf-8") as f:
                case["machine"] = json.load(f)
            case["machine_name"] = value
    elif name == "machine-text":
        case["machine"] = value
    elif name == "machine-path":
        case["machine"] = {"$path": value}
    elif name == "patch":
        case["patches"].append(parse_json(value, where))
    elif name == "calls":
        case["calls"] = value.split()
    elif name == "trace":
        case["trace"] = value in ("yes", "true", "")
    elif name == "exit":
        case["exit"] = int(value)
    elif name == "stderr":
        case["stderr"].append(value)
    elif name == "expect" or name == "never":
        case[name].append((where, parse_json(value, where)))
    elif name == "count":
        count, _, pattern = value.partition(" ")
        case["count"].append((where, int(count), parse_json(pattern, where)))
    elif name == "distinct":
        case["distinct"].append((where, value))
    elif name == "transfer-rule":
        case["transfer-rule"].extend(value.split())
    elif name == "hardware-rule":
        case["hardware-rule"] = value in ("yes", "true", "")
    else:
        raise CaseError("%s: unknown directive %r" % (where, name))


def read_cases(path):
    defaults = new_case(None)
    cases = []
    current = defaults
    for number, name, value in read_directives(path):
        if name == "case":
            current = copy.deepcopy(defaults)
            current["title"] = value
            cases.append(current)
            continue
        apply_directive(current, path, number, name, value)
    if not cases:
        defaults["title"] = os.path.basename(path)
        cases.append(defaults)
    return cases


def merge(base, patch):
    if isinstance(base, dict) and isinstance(patch, dict):
        merged = dict(base)
        for key, value in patch.items():
            merged[key] = merge(base[key], value) if key in base else value
        return merged
    return patch


# ---------------------------------------------------------------- matching

def as_number(value):
    if isinstance(value, bool):
        return None
    if isinstance(value, int):
        return value
    if isinstance(value, str) and re.fullmatch(r"0[xX][0-9a-fA-F]+", value):
        return int(value, 16)
    return None


def digest_of(text):
    return hashlib.md5(text.encode("latin-1")).digest()


def machine_code(text):
    digest = digest_of(text)
    return digest.split(b"\0", 1)[0].decode("latin-1")


COMPUTED = {
    "$md5": lambda text: digest_of(text).hex().upper(),
    "$code": machine_code,
    "$code-length": lambda text: len(machine_code(text)),
    "$concat": lambda parts: "".join(computed(part) for part in parts),
}


def computed(value):
    """The value an expectation's computed form stands for; other values as they are."""
    if isinstance(value, dict) and len(value) == 1 and next(iter(value)) in COMPUTED:
        key, argument = next(iter(value.items()))
        return COMPUTED[key](argument)
    return value


def matches(expected, actual):
    if isinstance(expected, dict) and len(expected) == 1 and next(iter(expected)) in COMPUTED:
        return computed(expected) == actual
    if isinstance(expected, dict) and set(expected) == {"$any"}:
        return True
    if isinstance(expected, dict) and set(expected) == {"$re"}:
        return isinstance(actual, str) and re.fullmatch(expected["$re"], actual, re.DOTALL) is not None
    if isinstance(expected, dict) and set(expected) == {"$not"}:
        return not matches(expected["$not"], actual)
    if isinstance(expected, dict):
        return isinstance(actual, dict) and all(k in actual and matches(v, actual[k]) for k, v in expected.items())
    if isinstance(expected, list):
        return isinstance(actual, list) and len(expected) == len(actual) and all(
            matches(e, a) for e, a in zip(expected, actual))
    if isinstance(expected, str) and isinstance(actual, int) and not isinstance(actual, bool):
        # "0x80041017" stands for the number, also for a result printed as a signed value.
        number = as_number(expected)
        return number is not None and (number == actual or (actual < 0 and number == actual + 2**32))
    if isinstance(expected, bool) or isinstance(actual, bool):
        return isinstance(expected, bool) and isinstance(actual, bool) and expected == actual
    return expected == actual


def short(line):
    text = json.dumps(line)
    return text if len(text) <= 400 else text[:400] + "..."


def check_lines(case, lines, problems):
    position = 0
    for where, pattern in case["expect"]:
        start = position
        while position < len(lines) and not matches(pattern, lines[position]):
            position += 1
        if position == len(lines):
            problems.append("%s: no line (in order) matches %s" % (where, json.dumps(pattern)))
            position = start
            continue
        position += 1
    for where, pattern in case["never"]:
        for line in lines:
            if matches(pattern, line):
                problems.append("%s: a line matches %s: %s" % (where, json.dumps(pattern), short(line)))
    for where, count, pattern in case["count"]:
        found = sum(1 for line in lines if matches(pattern, line))
        if found != count:
            problems.append("%s: %d lines match %s, expected %d" % (where, found, json.dumps(pattern), count))
    for where, field in case["distinct"]:
        values = [json.dumps(line.get(field)) for line in lines if "call" in line]
        if len(set(values)) != len(values):
            problems.append("%s: the calls' %s fields are not all different: %s" % (where, field, values))


# ---------------------------------------------------------------- running

class Runner:
    def __init__(self, sim):
        self.sim = sim
        self.tmp = tempfile.mkdtemp(prefix="vornel-scenario-")
        self.files = 0

    def run(self, machine, calls, trace=False):
        self.files += 1
        path = os.path.join(self.tmp, "machine%d.json" % self.files)
        if isinstance(machine, dict) and set(machine) == {"$path"}:
            path = machine["$path"]
        else:
            with open(path, "w", encoding="utf-8") as f:
                if isinstance(machine, str):
                    f.write(machine)
                else:
                    json.dump(machine, f)
        # Every buffer in hex too: the cases check the bytes around the text.
        args = [self.sim, path, "--hex"] + (["--trace"] if trace else []) + calls
        done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        lines = []
        for raw in done.stdout.decode("ascii", "replace").splitlines():
            try:
                line = json.loads(raw)
            except ValueError:
                lines.append({"unparsed": raw})
                continue
            if isinstance(line, dict) and set(line) == {"repeat", "count"}:
                # A folded run of port accesses: the lines before it, given once more for each.
                lines.extend(lines[len(lines) - int(line["repeat"]):] * int(line["count"]))
            else:
                lines.append(line)
        return done.returncode, lines, done.stderr.decode("utf-8", "replace"), args


def expected_hex(text_hex, length, size):
    """The buffer a size gets by the transfer rule, as hex."""
    copied = min(size, length)
    return text_hex[:2 * copied] + "00" * (size - copied)


def check_transfer_rule(runner, machine, call, problems):
    status, first, _, _ = runner.run(machine, [call, call])
    results = [line for line in first if "call" in line]
    if status != 0 or len(results) != 2:
        problems.append("transfer-rule %s: the reference calls failed (exit %d)" % (call, status))
        return
    length = results[0]["ret"]
    reference = results[0]["hex"][:2 * length]
    stable = results[1]["hex"][:2 * length] == reference and results[1]["ret"] == length
    sizes = ["null", "0", "-1"] + [str(s) for s in sorted({length, length + 1, length - 1, 1, length + 8}) if s > 0]
    status, lines, stderr, _ = runner.run(machine, ["%s@%s" % (call, s) for s in sizes])
    results = [line for line in lines if "call" in line]
    if status != 0:
        problems.append("transfer-rule %s: exit %d (%s)" % (call, status, stderr.strip()))
    if len(results) != len(sizes):
        problems.append("transfer-rule %s: %d result lines for %d calls" % (call, len(results), len(sizes)))
        return
    for size, line in zip(sizes, results):
        label = "transfer-rule %s@%s" % (call, size)
        if line.get("ret") != length:
            problems.append("%s: ret %s, expected the full length %d" % (label, line.get("ret"), length))
        if size == "null":
            if "hex" in line:
                problems.append("%s: a null buffer shows bytes" % label)
            continue
        n = int(size)
        actual = line.get("hex", "")
        if n <= 0:
            if actual != "":
                problems.append("%s: bytes written for a size of %d" % (label, n))
            continue
        if len(actual) != 2 * n:
            problems.append("%s: %d bytes shown, expected %d" % (label, len(actual) // 2, n))
            continue
        copied = min(n, length)
        if actual[2 * copied:] != "00" * (n - copied):
            problems.append("%s: the bytes after the text are not all cleared: %s" % (label, actual[2 * copied:]))
        if stable and actual[:2 * copied] != reference[:2 * copied]:
            problems.append("%s: %s, expected %s" % (label, actual, expected_hex(reference, length, n)))


# The size of each of GetHardware's buffers in vornel-sim: the most the export writes to one
# (VORNEL_HARDWARE_TEXT_MAX).
HARDWARE_BUFFER_SIZE = 8192


def check_hardware_rule(runner, machine, problems):
    status, lines, stderr, _ = runner.run(
        machine, ["GetHardware", "GetVornel", "GetHDDInfo", "GetMACInfo:0xF7", "GetHardware@null1",
                  "GetHardware@null2", "GetHardware@null3", "GetHardware@null1@null2@null3"])
    results = [line for line in lines if "call" in line]
    if status != 0 or len(results) != 8:
        problems.append("hardware-rule: exit %d, %d result lines (%s)" % (status, len(results), stderr.strip()))
        return
    full, vornel, hdd, mac = results[:4]
    lengths = full["lengths"]
    for i, single in enumerate((vornel, hdd, mac)):
        if lengths[i] != single["ret"]:
            problems.append("hardware-rule: length %d is %d, %s returns %d" % (i + 1, lengths[i], single["call"], single["ret"]))
    for i in range(3):
        written = full["hex"][i]
        if written[2 * lengths[i]:] != "cc" * (HARDWARE_BUFFER_SIZE - lengths[i]):
            problems.append("hardware-rule: buffer %d is changed after its %d bytes" % (i + 1, lengths[i]))
    for line, nulls in zip(results[4:], ([0], [1], [2], [0, 1, 2])):
        if line["lengths"] != lengths:
            problems.append("hardware-rule: %s lengths %s, expected %s" % (nulls, line["lengths"], lengths))
        for i in range(3):
            if i in nulls:
                if line["hex"][i] is not None:
                    problems.append("hardware-rule: a null buffer %d shows bytes" % (i + 1))
            elif line["hex"][i] != "cc" * HARDWARE_BUFFER_SIZE:
                problems.append("hardware-rule: buffer %d written although buffer %s is null" % (i + 1, [n + 1 for n in nulls]))


def run_case(runner, case):
    problems = []
    if case["machine"] is None and (case["calls"] or case["transfer-rule"] or case["hardware-rule"]):
        machine = {}
    else:
        machine = case["machine"]
    if isinstance(machine, dict) and "$path" not in machine:
        for patch in case["patches"]:
            machine = merge(machine, patch)
    if case["calls"] or case["expect"] or case["never"] or case["count"] or case["exit"] or case["stderr"]:
        status, lines, stderr, args = runner.run(machine, case["calls"], case["trace"])
        if status != case["exit"]:
            problems.append("exit status %d, expected %d (%s)" % (status, case["exit"], stderr.strip()))
        for text in case["stderr"]:
            if text not in stderr:
                problems.append("standard error %r does not contain %r" % (stderr.strip(), text))
        check_lines(case, lines, problems)
        if problems:
            problems.append("ran: " + " ".join(args))
            problems.append("machine: " + json.dumps(machine))
            problems.extend("  " + short(line) for line in lines[:200])
    for call in case["transfer-rule"]:
        check_transfer_rule(runner, machine, call, problems)
    if case["hardware-rule"]:
        check_hardware_rule(runner, machine, problems)
    return problems


# ---------------------------------------------------------------- self test

def self_test(runner):
    """The matcher and a failing case must be caught, or every case would pass."""
    failures = []
    checks = [
        (matches({"a": 1}, {"a": 1, "b": 2}), "a subset matches"),
        (not matches({"a": 1, "c": 3}, {"a": 1}), "a missing field does not match"),
        (matches({"hr": "0x80041017"}, {"hr": -2147217385}), "a hex text matches a signed result"),
        (matches({"access": "0x20019"}, {"access": 131097}), "a hex text matches a number"),
        (not matches({"ok": 1}, {"ok": True}), "a number does not match a boolean"),
        (matches({"text": {"$re": "[0-9A-F]{8}"}}, {"text": "00ABCDEF"}), "a pattern matches whole"),
        (not matches({"text": {"$re": "[0-9A-F]{4}"}}, {"text": "00ABCDEF"}), "a pattern must match whole"),
        (matches({"text": {"$not": "x"}}, {"text": "y"}), "a negation matches what differs"),
        (matches({"$md5": "abc"}, "900150983CD24FB0D6963F7D28E17F72"), "the MD5 of RFC 1321's \"abc\""),
        (matches({"$code": "BIOS-SN-105"}, "\x19\x84\x46\xef\x99\x6b\xc6"), "a code ends before its first zero byte"),
        (matches({"$code-length": "BIOS-SN-42"}, 0), "a digest starting with zero gives an empty code"),
        (matches({"$concat": ["A:", {"$md5": ""}]}, "A:D41D8CD98F00B204E9800998ECF8427E"), "parts are joined"),
    ]
    failures.extend(name for ok, name in checks if not ok)
    case = new_case("self test")
    case["machine"] = {"computerName": "HOST01"}
    case["calls"] = ["GetComputerName"]
    case["expect"] = [("self", {"call": "DLL_VN_GetComputerName", "text": "NOT-THE-NAME"})]
    if not run_case(runner, case):
        failures.append("a wrong expectation passed")
    case["expect"] = [("self", {"call": "DLL_VN_GetComputerName", "text": "HOST01"})]
    if run_case(runner, case):
        failures.append("a right expectation failed")
    case["expect"] = [("self", {"op": "GetComputerNameA"}), ("self", {"op": "GetVersionExA"})]
    case["trace"] = True
    if not run_case(runner, case):
        failures.append("expectations out of order passed")
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--sim", required=True, help="the vornel-sim program")
    parser.add_argument("--self-test", action="store_true", help="check the runner itself")
    parser.add_argument("cases", nargs="*", help="case files (default: every cases/*.case)")
    options = parser.parse_args()
    runner = Runner(options.sim)
    if options.self_test:
        failures = self_test(runner)
        for failure in failures:
            print("FAIL self test: " + failure)
        print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
        return 1 if failures else 0
    files = options.cases or sorted(
        os.path.join(HERE, "cases", name) for name in os.listdir(os.path.join(HERE, "cases")) if name.endswith(".case"))
    passed = failed = 0
    for path in files:
        try:
            cases = read_cases(path)
        except (CaseError, OSError, ValueError) as error:
            print("FAIL %s: %s" % (path, error))
            failed += 1
            continue
        for case in cases:
            name = "%s: %s" % (os.path.basename(path), case["title"])
            try:
                problems = run_case(runner, case)
            except (CaseError, OSError, ValueError, subprocess.TimeoutExpired) as error:
                problems = [str(error)]
            if problems:
                failed += 1
                print("FAIL " + name)
                for problem in problems:
                    print("    " + problem)
            else:
                passed += 1
                print("ok   " + name)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
