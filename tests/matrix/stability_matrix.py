#!/usr/bin/env python3
"""The identity stability matrix: for each event that may happen to a machine, which of the
thirteen answers a host sees change.

Hosts store the answers (the summary, the machine code, the disk serial, the MAC) and compare
them later, so the README shows this table and this program holds it. Each row comes from two
readings of the thirteen entry points, before and after the event:

  - on the simulated machine (Windows semantics): tests/matrix/machines/laptop.json, and the
    same machine with one event merged over it (tests/matrix/sim_events.json);
  - on Linux, in namespaces this program makes (root against uid 65534, with and without the
    firmware-facts file; another locale; a container whose root is an overlay);
  - on Linux, in the machine lab (reboot, SD card in, USB stick in, USB NIC in, hot-plug while
    running): the lab writes its readings to a file, given here with --lab-readings.

The computed rows are compared with the README's tables (between the `identity-matrix` markers),
so the two cannot drift apart; --print writes the computed tables to standard output instead.

  stability_matrix.py --readme README.md --sim build/linux/vornel-sim
  stability_matrix.py --readme README.md --linux-host HOST --library libvornel.so --vornel vornel
  stability_matrix.py --readme README.md --lab-readings FILE
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# The thirteen entry points, in the header's order, as the table names them. The MAC list is
# asked with 0xF7, the library's own flag word.
ANSWERS = [
    ("GetVornel", "GetVornel"),
    ("GetHDDInfo", "GetHDDInfo"),
    ("GetMACInfo:0xF7", "GetMACInfo"),
    ("GetCPUSerial", "GetCPUSerial"),
    ("GetLocalIP", "GetLocalIP"),
    ("GetBIOSSerial", "GetBIOSSerial"),
    ("GetMACAddressNetBios", "GetMACAddressNetBios"),
    ("GetBiosDate", "GetBiosDate"),
    ("GetCpuBrand", "GetCpuBrand"),
    ("GetComputerName", "GetComputerName"),
    ("GetGUID", "GetGUID"),
    ("GetMachineCode", "GetMachineCode"),
    ("GetHardware", "GetHardware"),
]
NAMES = [name for _, name in ANSWERS]
CHANGES, SAME = "changes", "·"


def fail(message):
    print("stability_matrix: " + message, file=sys.stderr)
    sys.exit(1)


def merge(base, patch):
    """Objects merge key by key; any other value (a list among them) replaces."""
    if isinstance(base, dict) and isinstance(patch, dict):
        merged = dict(base)
        for key, value in patch.items():
            merged[key] = merge(base.get(key), value)
        return merged
    return patch


def changed(before, after):
    return {name for name in NAMES if before.get(name) != after.get(name)}


# --- the simulated machine ---------------------------------------------------------------

def sim_readings(sim, machine):
    """The thirteen answers of one vornel-sim run, name -> (length, bytes as text)."""
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as handle:
        json.dump(machine, handle)
        path = handle.name
    try:
        run = subprocess.run([sim, path] + [call for call, _ in ANSWERS],
                             capture_output=True, text=True, timeout=60)
    finally:
        os.unlink(path)
    if run.returncode != 0:
        fail("vornel-sim failed (%d): %s" % (run.returncode, run.stderr.strip()))
    readings = {}
    for line in run.stdout.splitlines():
        record = json.loads(line)
        if "call" not in record:
            continue
        name = record["call"].replace("DLL_VN_", "")
        if name == "GetHardware":
            readings[name] = (record["lengths"], record["text"])
        else:
            readings[name] = (record["ret"], record["text"])
    missing = [name for name in NAMES if name not in readings]
    if missing:
        fail("vornel-sim gave no answer for " + ", ".join(missing))
    return readings


def diff_problems(vornel, base, events):
    """`vornel diff` on each event's pair of machine files: "differ" (1) for every event, and
    "the same" (0) for the machine against itself."""
    problems = []
    folder = tempfile.mkdtemp()
    try:
        before = os.path.join(folder, "before.json")
        with open(before, "w") as handle:
            json.dump(base, handle)
        pairs = [("the unchanged machine", before, 0)]
        for index, event in enumerate(events):
            after = os.path.join(folder, "after-%d.json" % index)
            with open(after, "w") as handle:
                json.dump(merge(base, event["patch"]), handle)
            pairs.append((event["event"], after, 1))
        for label, after, expected in pairs:
            run = subprocess.run([vornel, "diff", before, after], capture_output=True, text=True, timeout=60)
            if run.returncode != expected:
                problems.append("vornel diff, %s: exit %d, expected %d: %s" % (
                    label, run.returncode, expected, (run.stdout + run.stderr).strip()[:300]))
    finally:
        subprocess.run(["rm", "-rf", folder])
    return problems


def sim_rows(sim):
    with open(os.path.join(HERE, "machines", "laptop.json")) as handle:
        base = json.load(handle)
    with open(os.path.join(HERE, "sim_events.json")) as handle:
        events = json.load(handle)["events"]
    before = sim_readings(sim, base)
    # A second reading of the unchanged machine: only the GUID may differ.
    again = changed(before, sim_readings(sim, base))
    if again != {"GetGUID"}:
        fail("the unchanged simulated machine answered differently: " + ", ".join(sorted(again)))
    after_by_event = {}
    rows = []
    for event in events:
        after = sim_readings(sim, merge(base, event["patch"]))
        after_by_event[event["event"]] = after
        reference = after_by_event[event["against"]] if "against" in event else before
        label = event["event"] + (" (against: %s)" % event["against"] if "against" in event else "")
        rows.append((label, changed(reference, after)))
    return rows


# --- Linux, in namespaces of this program's own --------------------------------------------

def parse_host_answers(text):
    """The answers the e2e host prints, one "DLL_VN_NAME LENGTH HEX" line an answer (no GUID;
    the MAC list under several flag words, the triple as three lines), as name -> value."""
    readings = {}
    for line in text.splitlines():
        name, _, value = line.partition(" ")
        name = name.replace("DLL_VN_", "")
        if name == "GetMACInfo:0xF7":
            readings["GetMACInfo"] = value
        elif name.startswith("GetHardware."):
            readings["GetHardware"] = readings.get("GetHardware", "") + name + "=" + value + ";"
        elif name in NAMES:
            readings[name] = value
    return readings


def host_readings(command, env=None):
    run = subprocess.run(command, capture_output=True, text=True, timeout=120, env=env)
    if run.returncode != 0:
        fail("%s failed (%d): %s" % (" ".join(command), run.returncode, run.stderr.strip()))
    readings = parse_host_answers(run.stdout)
    if not readings:
        fail("%s printed no answers" % " ".join(command))
    return readings


def linux_changed(before, after):
    """Names that changed; the GUID, which the host does not print, always does."""
    names = {name for name in NAMES if name != "GetGUID" and before.get(name) != after.get(name)}
    return names | {"GetGUID"}


def in_namespace(script, *arguments):
    """Runs a shell script as root in a private mount namespace; its output is the answers."""
    return ["unshare", "-m", "--propagation", "private", "sh", "-c", script, "sh"] + list(arguments)


# A DMI tree of the test's own at /sys/class/dmi/id: the serials root-only, as the kernel
# has them, and /var/lib/vornel on a tmpfs so a facts file written here stays here.
DMI_SETUP = r'''
set -eu
dmi=$(mktemp -d)
printf 'LAB-SERIAL-0042\n' > "$dmi/product_serial"; chmod 0400 "$dmi/product_serial"
printf 'BOARD-7\n' > "$dmi/board_serial"; chmod 0400 "$dmi/board_serial"
printf 'CHASSIS-9\n' > "$dmi/chassis_serial"; chmod 0400 "$dmi/chassis_serial"
printf '8a6e2c1f-0000-4000-8000-00000000beef\n' > "$dmi/product_uuid"; chmod 0400 "$dmi/product_uuid"
printf '05/22/2019\n' > "$dmi/bios_date"
printf 'Example Inc.\n' > "$dmi/bios_vendor"
printf '1.2.3\n' > "$dmi/bios_version"
printf 'Example Inc.\n' > "$dmi/sys_vendor"
printf 'Book 14\n' > "$dmi/product_name"
printf 'Board 14\n' > "$dmi/board_name"
chmod 0755 "$dmi"
if [ -d /sys/class/dmi/id ]; then
  mount --bind "$dmi" /sys/class/dmi/id
else
  # No firmware tables on this machine: a scratch /sys/class holding only the tree above.
  mount -t tmpfs -o mode=0755 vornel-matrix /sys/class
  mkdir -p /sys/class/dmi
  cp -a "$dmi" /sys/class/dmi/id
fi
mkdir -p /var/lib/vornel
mount -t tmpfs -o mode=0755 tmpfs /var/lib/vornel
'''


def root_and_nobody(host, library, vornel, with_facts):
    script = DMI_SETUP + r'''
host=$1 library=$2 vornel=$3 facts=$4
[ "$facts" = yes ] && "$vornel" facts --write >/dev/null
# The build tree may sit below a folder only root can enter: both runs use copies in a
# scratch folder every user may read, so both load the library from the same path.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$host" "$scratch/host"; cp "$library" "$scratch/libvornel.so"
chmod 0755 "$scratch" "$scratch/host" "$scratch/libvornel.so"
echo ROOT
"$scratch/host" "$scratch/libvornel.so" --answers-under-locale C
echo NOBODY
setpriv --reuid 65534 --regid 65534 --clear-groups "$scratch/host" "$scratch/libvornel.so" --answers-under-locale C
'''
    run = subprocess.run(in_namespace(script, host, library, vornel, "yes" if with_facts else "no"),
                         capture_output=True, text=True, timeout=120)
    if run.returncode != 0:
        fail("root against uid 65534 failed (%d): %s" % (run.returncode, run.stderr.strip()))
    root_text, _, nobody_text = run.stdout.partition("NOBODY\n")
    return parse_host_answers(root_text), parse_host_answers(nobody_text)


def another_locale(host, library):
    work = tempfile.mkdtemp()
    try:
        subprocess.run(["localedef", "-i", "tr_TR", "-f", "UTF-8", os.path.join(work, "tr_TR.UTF-8")],
                       capture_output=True, timeout=120)
        before = host_readings([host, library, "--answers-under-locale", "C"])
        env = dict(os.environ, LOCPATH=work)
        after = host_readings([host, library, "--answers-under-locale", "tr_TR.UTF-8"], env)
    finally:
        subprocess.run(["rm", "-rf", work])
    return before, after


def overlay_container(host, library):
    """The host run in a container whose root is an overlay over this machine's root."""
    script = r'''
set -eu
host=$1 library=$2
# The upper directory lies on this machine's own disk, as a container engine's does.
work=$(mktemp -d -p /var/tmp)
trap 'rm -rf "$work"' EXIT
mkdir "$work/upper" "$work/work" "$work/root"
mount -t overlay overlay -o "lowerdir=/,upperdir=$work/upper,workdir=$work/work" "$work/root"
for dir in proc sys dev run; do mount --rbind "/$dir" "$work/root/$dir"; done
status=0
chroot "$work/root" "$host" "$library" --answers-under-locale C || status=$?
umount -R "$work/root"
exit $status
'''
    before = host_readings([host, library, "--answers-under-locale", "C"])
    after = host_readings(in_namespace(script, host, library))
    return before, after


def linux_rows(host, library, vornel):
    rows = []
    root, nobody = root_and_nobody(host, library, vornel, with_facts=False)
    rows.append(("root against uid 65534, no facts file", linux_changed(root, nobody)))
    root, nobody = root_and_nobody(host, library, vornel, with_facts=True)
    rows.append(("root against uid 65534, facts file written by root", linux_changed(root, nobody)))
    rows.append(("another locale (tr_TR.UTF-8)", linux_changed(*another_locale(host, library))))
    rows.append(("container whose root is an overlay", linux_changed(*overlay_container(host, library))))
    return rows


# --- Linux, in the machine lab ------------------------------------------------------------

def lab_rows(path):
    """The lab's readings: {"events": [{"event": E, "before": {NAME: V}, "after": {NAME: V}}]}."""
    with open(path) as handle:
        events = json.load(handle)["events"]
    return [(event["event"], linux_changed(event["before"], event["after"])) for event in events]


# --- the tables ---------------------------------------------------------------------------

def render(rows):
    lines = ["| event | " + " | ".join(NAMES) + " |",
             "|---|" + "---|" * len(NAMES)]
    for label, names in rows:
        cells = [CHANGES if name in names else SAME for name in NAMES]
        lines.append("| " + label + " | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def readme_rows(readme, table):
    """The rows of the README's table between <!-- identity-matrix:TABLE --> and its end."""
    begin, end = "<!-- identity-matrix:%s -->" % table, "<!-- identity-matrix:end -->"
    with open(readme, encoding="utf-8") as handle:
        text = handle.read()
    if begin not in text:
        fail("%s has no %s" % (readme, begin))
    body = text.split(begin, 1)[1].split(end, 1)[0]
    rows = {}
    for line in body.strip().splitlines()[2:]:
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        rows[cells[0]] = {name for name, cell in zip(NAMES, cells[1:]) if cell == CHANGES}
    return rows


def check(readme, table, rows, complete=True):
    """Problems with the computed rows against the README's; with `complete`, a README row that
    nothing computed is one too."""
    documented = readme_rows(readme, table)
    problems = []
    for label, names in rows:
        if label not in documented:
            problems.append("row %r is not in the README's %s table" % (label, table))
        elif documented[label] != names:
            problems.append("row %r: computed %s, README says %s" % (
                label, sorted(names) or "nothing", sorted(documented[label]) or "nothing"))
    computed = {label for label, _ in rows}
    for label in documented if complete else ():
        if label not in computed:
            problems.append("the README's %s table has row %r, which nothing computed" % (table, label))
    for label, names in rows:
        print("%-60s %s" % (label, ", ".join(name for name in NAMES if name in names) or "nothing"))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--readme")
    parser.add_argument("--print", action="store_true", help="print the computed tables")
    parser.add_argument("--sim")
    parser.add_argument("--linux-host")
    parser.add_argument("--library")
    parser.add_argument("--vornel")
    parser.add_argument("--lab-readings")
    parser.add_argument("--diff-with", metavar="VORNEL",
                        help="also check that `vornel diff` tells each simulated event's machines apart")
    options = parser.parse_args()
    tables = []
    if options.sim:
        tables.append(("simulated", sim_rows(options.sim)))
    if options.linux_host:
        tables.append(("linux", linux_rows(options.linux_host, options.library, options.vornel)))
    if options.lab_readings:
        tables.append(("lab", lab_rows(options.lab_readings)))
    if not tables:
        parser.error("nothing to compute: give --sim, --linux-host or --lab-readings")
    problems = []
    if options.diff_with:
        with open(os.path.join(HERE, "machines", "laptop.json")) as handle:
            base = json.load(handle)
        with open(os.path.join(HERE, "sim_events.json")) as handle:
            problems += diff_problems(options.diff_with, base, json.load(handle)["events"])
    for table, rows in tables:
        if options.print:
            print("<!-- identity-matrix:%s -->\n%s\n<!-- identity-matrix:end -->\n" % (table, render(rows)))
        else:
            problems += check(options.readme, table, rows)
    for problem in problems:
        print("MISMATCH " + problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
