#!/usr/bin/env python3
"""Capture and replay checks: a captured machine replayed in vornel-sim gives the answers the
library gave (the GUID aside), and a masked capture gives answers of the same shape with other
values wherever a serial, MAC or address went into them.

  replay_check.py native --vornel V --sim S --work DIR
      vornel --json, vornel capture, vornel capture --mask-key, each capture replayed.
  replay_check.py sim --sim S --machine M --work DIR
      vornel-sim M --capture / --capture --mask-key, replayed against M itself.
  replay_check.py compare --sim S --answers A.json --machine M [--masked-from U.json]
      A.json (vornel --json) against the replay of M; with --masked-from, the shape check
      against the unmasked capture U.json.
"""

import argparse
import json
import os
import re
import string
import subprocess
import sys

# The facts of `vornel --json`, the call vornel-sim makes for each, and whether a serial, MAC
# or address goes into it.
FACTS = [
    ("summary", "GetVornel", True),
    ("hddSerial", "GetHDDInfo", True),
    ("macList", "GetMACInfo:0xF7", True),
    ("cpuSerial", "GetCPUSerial", True),
    ("cpuBrand", "GetCpuBrand", False),
    ("biosSerial", "GetBIOSSerial", True),
    ("biosDate", "GetBiosDate", False),
    ("computerName", "GetComputerName", True),
    ("mac", "GetMACAddressNetBios", True),
    ("localIp", "GetLocalIP", True),
    ("guid", "GetGUID", False),
    ("machineCode", "GetMachineCode", True),
    ("hardwareLengths", "GetHardware", False),
]

# Answers that carry no identifier: the placeholder, the no-drive and no-BIOS defaults.
NOT_IDENTIFYING = {"", "LimitsOfAuthority", "00000000", "0" * 30, "00000000-00000000-00000000"}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, **kwargs)
    if result.returncode != 0:
        sys.exit("%s failed (%d): %s" % (" ".join(command), result.returncode, result.stderr.decode(errors="replace")))
    return result.stdout


def replay(sim, machine):
    """The answers vornel-sim gives on the machine, keyed as vornel --json keys them."""
    out = run([sim, machine] + [call for _, call, _ in FACTS]).decode("latin-1")
    lines = [json.loads(line) for line in out.splitlines() if line.startswith('{"call"')]
    answers = {}
    for (key, call, _), line in zip(FACTS, lines):
        if key == "hardwareLengths":
            answers[key] = ",".join(str(n) for n in line["lengths"])
        elif key == "machineCode":
            answers[key] = line["text"].encode("latin-1").hex().upper()
        else:
            answers[key] = line["text"]
    return answers


def library_answers(vornel, env=None):
    # The JSON of format 1: every value a string, each byte outside ASCII one \u00XX.
    return json.loads(run([vornel, "--json=1"], env=env).decode("latin-1"))


def compare_equal(expected, replayed, where):
    for key, _, _ in FACTS:
        if key == "guid":
            continue
        check(expected.get(key) == replayed.get(key),
              "%s: %s is %r on the machine but %r in the replay" % (where, key, expected.get(key), replayed.get(key)))


def same_shape(a, b, loose):
    """Same length, the same characters where they are not letters or digits, and (unless
    loose: hex digits of a digest or a MAC) the same class where they are."""
    if len(a) != len(b):
        return False
    for x, y in zip(a, b):
        if alnum(x) != alnum(y):
            return False
        if not alnum(x) and x != y:
            return False
        if not loose and alnum(x) and (digit(x) != digit(y) or upper(x) != upper(y)):
            return False
    return True


# ASCII classes only: a byte above 0x7F is never a letter here.
def alnum(c):
    return c in string.ascii_letters or c in string.digits


def digit(c):
    return c in string.digits


def upper(c):
    return c in string.ascii_uppercase


def compare_masked(original, masked, where):
    identifying = 0
    for key, _, carries in FACTS:
        if key == "guid":
            continue
        a, b = original.get(key, ""), masked.get(key, "")
        if key == "machineCode":
            # The digest's bytes up to its first zero byte: its length follows the digest.
            shaped = all(len(t) % 2 == 0 and len(t) <= 32 and all(c in string.hexdigits for c in t) for t in (a, b))
        else:
            shaped = same_shape(a, b, key in ("summary", "macList", "mac", "cpuSerial"))
        check(shaped, "%s: %s %r and its masked %r differ in shape" % (where, key, a, b))
        if carries and a not in NOT_IDENTIFYING:
            identifying += 1
            check(a != b, "%s: %s %r is the same after masking" % (where, key, a))
        if not carries:
            check(a == b, "%s: %s %r became %r, though nothing identifying goes into it" % (where, key, a, b))
    return identifying


# Values a masked file keeps because the library's rules read them as they are.
KEPT = {"4D36E972-E325-11CE-BFC1-08002BE10318", "Award Modular BIOS", "American Megatrends Inc"}
SIGNATURES = ("Award Modular BIOS", "American Megatrends Inc")


def ata_text(words, first, last):
    """Words first..last of an identify record as the drive's text (high byte first)."""
    data = b"".join(bytes([(w >> 8) & 0xFF, w & 0xFF]) for w in words[first:last + 1])
    return data.split(b"\0")[0].decode("latin-1").strip()


def identify_records(machine):
    for device in machine.get("devices", {}).values():
        for name in ("identify", "packetIdentify"):
            if "words" in device.get(name, {}):
                yield device[name]["words"]
        for target in device.get("targets", {}).values():
            if "words" in target.get("identify", {}):
                yield target["identify"]["words"]


def firmware_area(machine):
    area = bytearray(0x10000)
    for write in machine.get("physicalMemory", {}).get("writes", []):
        data = bytes.fromhex(write["hex"]) if "hex" in write else write.get("text", "").encode("latin-1")
        start = int(write["address"], 16) - 0xF0000
        area[start:start + len(data)] = data[:max(0, 0x10000 - start)]
    return bytes(area)


def path_parts(path):
    return [part for part in path.replace("/", "\\").split("\\") if len(part) >= 3 and not part.endswith(":")]


def folders(machine):
    """The library's and the host's folders, and the companion's."""
    paths = [machine.get("libraryDirectory"), machine.get("hostDirectory"), machine.get("plugin", {}).get("directory")]
    return [path for path in paths if path]


def identifiers_in(machine_text):
    """The identifiers a machine file holds, as texts: serials, MACs, addresses, the CPU serial's
    leaves and the processor id, host and computer names, adapter GUIDs, the identify records'
    texts and World Wide Name, the firmware area's texts, the library's and host's folders."""
    machine = json.loads(machine_text)
    found = set()
    for query in machine.get("wmi", {}).get("queries", {}).values():
        for obj in query.get("objects", []):
            for name, prop in obj.items():
                if name.lower() in ("serialnumber", "macaddress", "ipaddress", "processorid", "csname"):
                    values = prop.get("list", [prop.get("text")])
                    found.update(v for v in values if v and len(v) >= 4 and v not in ("127.0.0.1", "0.0.0.0"))
    for table in ("adaptersInfo", "adaptersAddresses"):
        for adapter in machine.get(table, {}).get("adapters", []):
            if adapter.get("address", "").strip("0"):
                found.add(adapter["address"])
            if adapter.get("ip", "0.0.0.0") != "0.0.0.0":
                found.add(adapter["ip"])
            found.update(re.findall(r"[0-9A-Fa-f]{8}(?:-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}", adapter.get("name", "")))
    for path in machine.get("registry", {}):
        found.update(re.findall(r"[0-9A-Fa-f]{8}(?:-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}", path))
    for volume in machine.get("volumes", []):
        if "serial" in volume and int(str(volume["serial"]), 16) != 0:
            found.add(volume["serial"])
    sockets = machine.get("sockets", {})
    for address in (sockets.get("addresses") or []):
        if not address.startswith("127."):
            found.add(address)
    for rows in (machine.get("tcp", {}).get("rows", []), machine.get("tcp", {}).get("ownerRows", [])):
        for row in rows:
            for end in ("local", "remote"):
                address = row[end].split(":")[0]
                if address not in ("0.0.0.0", "127.0.0.1"):
                    found.add(address)
    for name in (sockets.get("hostname"), machine.get("computerName")):
        if name:
            found.update(part for part in name.split(".") if len(part) >= 2)
    for leaf in ("0x00000001", "0x00000003", "0x1", "0x3"):
        for register in machine.get("cpuid", {}).get(leaf, []):
            value = int(str(register), 16) if isinstance(register, str) else register
            if value not in (0, 0xFFFFFFFF):
                found.add("%08X" % value)
    for words in identify_records(machine):
        for first, last in ((10, 19), (23, 26), (27, 46), (176, 205)):
            text = ata_text(words, first, last)
            if len(text) >= 4:
                found.add(text)
        if any(words[108:112]):
            found.add("".join("%04X" % w for w in words[108:112]))  # the World Wide Name
    area = firmware_area(machine).decode("latin-1")
    for signature in SIGNATURES:
        area = area.replace(signature, "\0")
    found.update(run for run in re.findall(r"[\x20-\x7e]{6,}", area) if run.strip())
    for path in folders(machine):
        found.add(path)
    if machine.get("plugin", {}).get("answer"):
        found.update(field for field in machine["plugin"]["answer"].split(";") if len(field) >= 4)
    return {identifier for identifier in found if identifier not in KEPT}


def haystacks(machine_text):
    """Every form in which the file holds bytes: its texts, its hex texts decoded, and its
    identify records' words in both byte orders (an ATA text and that text byte-swapped)."""
    texts = []

    def walk(value):
        if isinstance(value, dict):
            for key, item in value.items():
                texts.append(key)
                walk(item)
        elif isinstance(value, list):
            if len(value) == 256 and all(isinstance(w, int) for w in value):
                texts.append(b"".join(bytes([(w >> 8) & 0xFF, w & 0xFF]) for w in value).decode("latin-1"))
                texts.append(b"".join(bytes([w & 0xFF, (w >> 8) & 0xFF]) for w in value).decode("latin-1"))
            for item in value:
                walk(item)
        elif isinstance(value, str):
            texts.append(value)
            if len(value) >= 8 and len(value) % 2 == 0 and re.fullmatch(r"[0-9A-Fa-f]+", value):
                texts.append(bytes.fromhex(value).decode("latin-1"))

    walk(json.loads(machine_text))
    return [text.lower() for text in texts]


def encodings(identifier):
    """The forms an identifier takes in a machine file: as it stands, as hex of its bytes,
    byte-swapped as in an ATA text (both alignments), a MAC with colons or dashes, and the text
    that pairs of hex digits spell (or, for eight bytes and more, the bytes themselves)."""
    forms = {identifier, identifier.encode("latin-1").hex()}
    for start in (0, 1):
        text = identifier[start:]
        text = text + " " if len(text) % 2 else text
        swapped = "".join(text[i + 1] + text[i] for i in range(0, len(text), 2)).strip()
        if len(swapped) >= 4:
            forms.add(swapped)
    digits = re.sub(r"[:-]", "", identifier)
    if re.fullmatch(r"[0-9A-Fa-f]{12}", digits):
        pairs = [digits[i:i + 2] for i in range(0, 12, 2)]
        forms.update({digits, ":".join(pairs), "-".join(pairs)})
    if len(digits) >= 8 and len(digits) % 2 == 0 and re.fullmatch(r"[0-9A-Fa-f]+", digits):
        spelled = bytes.fromhex(digits).decode("latin-1")
        if all(" " <= c <= "~" for c in spelled) and len(spelled.strip()) >= 4:
            forms.add(spelled.strip())
        if len(digits) >= 16:
            forms.add(spelled)  # a number of eight bytes or more, such as the World Wide Name, as its bytes
    return {form.lower() for form in forms if form}


def without_guids(machine_text):
    machine = json.loads(machine_text)
    machine.pop("guid", None)
    return machine


def check_masked_file(plain_text, masked_text, where):
    places = haystacks(masked_text)
    identifiers = identifiers_in(plain_text)
    check(identifiers, "%s: the plain machine file holds no identifier to look for" % where)
    for identifier in sorted(identifiers):
        for form in sorted(encodings(identifier)):
            check(not any(form in place for place in places),
                  "%s: %r is still in the masked machine file (as %r)" % (where, identifier, form))
    # A folder's parts, each in the folders of the masked file (elsewhere a short part may be
    # part of another word).
    masked_parts = {part.lower() for path in folders(json.loads(masked_text)) for part in path_parts(path)}
    for path in folders(json.loads(plain_text)):
        for part in path_parts(path):
            check(part.lower() not in masked_parts, "%s: the folder part %r is still in the masked file" % (where, part))
    plain, masked = json.loads(plain_text), json.loads(masked_text)
    check("facts" not in masked, "%s: the masked file holds the library's answers in clear" % where)
    check(sorted(set(plain) - {"facts"}) == sorted(masked), "%s: the masked file has other fields" % where)


def native(args):
    os.makedirs(args.work, exist_ok=True)
    plain_path = os.path.join(args.work, "captured.json")
    masked_path = os.path.join(args.work, "captured-masked.json")
    key_path = os.path.join(args.work, "mask.key")
    if os.path.exists(key_path):
        os.remove(key_path)
    answers = library_answers(args.vornel)
    run([args.vornel, "capture", "-o", plain_path])
    run([args.vornel, "capture", "--mask-key", key_path, "-o", masked_path])
    check(os.path.getsize(key_path) == 32, "the kept key file does not hold 32 bytes")
    check(os.stat(key_path).st_mode & 0o077 == 0, "the kept key file is readable by others")
    plain_replay = replay(args.sim, plain_path)
    compare_equal(answers, plain_replay, "native capture")
    compare_masked(plain_replay, replay(args.sim, masked_path), "native masked capture")
    check_masked_file(open(plain_path, encoding="latin-1").read(), open(masked_path, encoding="latin-1").read(),
                      "native masked capture")


def sim_round_trip(args):
    os.makedirs(args.work, exist_ok=True)
    stem = os.path.splitext(os.path.basename(args.machine))[0]
    key_path = os.path.join(args.work, stem + ".key")
    if os.path.exists(key_path):
        os.remove(key_path)
    # A kept key is the user's own and no one else's to read.
    with open(os.open(key_path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600), "wb") as key:
        key.write(bytes(range(32)))
    plain_text = run([args.sim, args.machine, "--capture"]).decode("latin-1")
    masked_text = run([args.sim, args.machine, "--capture", "--mask-key", key_path]).decode("latin-1")
    masked_again = run([args.sim, args.machine, "--capture", "--mask-key", key_path]).decode("latin-1")
    check(without_guids(masked_text) == without_guids(masked_again), "%s: one key gave two different masked captures" % stem)
    plain_path = os.path.join(args.work, stem + ".captured.json")
    masked_path = os.path.join(args.work, stem + ".masked.json")
    open(plain_path, "w", encoding="latin-1").write(plain_text)
    open(masked_path, "w", encoding="latin-1").write(masked_text)
    original = replay(args.sim, args.machine)
    captured = replay(args.sim, plain_path)
    compare_equal(original, captured, stem)
    compare_equal(original, json.loads(plain_text).get("facts", {}), stem + " (the answers the capture holds)")
    identifying = compare_masked(captured, replay(args.sim, masked_path), stem + " masked")
    check(identifying > 0 or args.allow_none, "%s: no answer carries an identifier, nothing was shown" % stem)
    check_masked_file(plain_text, masked_text, stem + " masked")


def compare(args):
    answers = json.load(open(args.answers, encoding="latin-1"))
    replayed = replay(args.sim, args.machine)
    if args.masked_from:
        compare_masked(replay(args.sim, args.masked_from), replayed, args.machine)
        check_masked_file(open(args.masked_from, encoding="latin-1").read(), open(args.machine, encoding="latin-1").read(),
                          args.machine)
    else:
        compare_equal(answers, replayed, args.machine)


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="mode", required=True)
    p = sub.add_parser("native")
    p.add_argument("--vornel", required=True)
    p.add_argument("--sim", required=True)
    p.add_argument("--work", required=True)
    p = sub.add_parser("sim")
    p.add_argument("--sim", required=True)
    p.add_argument("--machine", required=True)
    p.add_argument("--work", required=True)
    p.add_argument("--allow-none", action="store_true")
    p = sub.add_parser("compare")
    p.add_argument("--sim", required=True)
    p.add_argument("--answers", required=True)
    p.add_argument("--machine", required=True)
    p.add_argument("--masked-from")
    args = parser.parse_args()
    {"native": native, "sim": sim_round_trip, "compare": compare}[args.mode](args)
    for failure in failures:
        print("FAIL: " + failure)
    if failures:
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
