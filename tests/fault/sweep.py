#!/usr/bin/env python3
"""Fails every platform operation of every export, one at a time, on the simulated machine.

For each machine file and each export (GetHardware and the summary included), a first run
with --trace counts the platform operations the calls make (N). Then, for every K from 1 to N,
the same calls run again with --fail-at K --balance --trace, and each run must:

  - exit 0: no crash, no guard byte overwritten (3), nothing left acquired or released twice (4);
  - print one result line per call and a balance of zero everywhere;
  - fail the K-th operation of the first run: the same operations come before it, and the
    only line marked "injected" is the K-th (none when that operation cannot fail, as a
    release cannot).

Each export is called twice in one process, so a fault in the first call is followed by a
call that finds what the first left behind (the snapshot retries a load that broke off).

A K that falls on an operation that cannot fail (a release, a port access, ...: CANNOT_FAIL)
would run exactly as the first run did, so it is not run; the sweep still checks, for every K
it runs, that the injected operation is the K-th of the first run, so a miscount anywhere shows.

A folded run of port accesses in a trace ({"repeat": N, "count": K}) counts as the
operations it stands for, so every one of them is still a fault point of its own.

Because N comes from the trace, operations that the library starts to make later are swept
without a change here. Standard library only.

  python3 tests/fault/sweep.py --sim build/linux/vornel-sim tests/fault/machines/rich.json
"""

import argparse
import concurrent.futures
import json
import os
import subprocess
import sys

EXPORTS = [
    "GetVornel", "GetHDDInfo", "GetMACInfo", "GetCPUSerial", "GetLocalIP", "GetBIOSSerial",
    "GetMACAddressNetBios", "GetBiosDate", "GetCpuBrand", "GetComputerName", "GetGUID",
    "GetMachineCode", "GetHardware",
]
CALLS_PER_RUN = 2
BALANCE_KINDS = ("handles", "keys", "libraries", "com", "objects", "sockets", "sections", "views")
# Operations the simulated machine counts but never fails (tests/scenario/README.md).
CANNOT_FAIL = {
    "RegCloseKey", "CloseHandle", "FreeLibrary", "Release", "CoUninitialize", "WSACleanup",
    "ZwUnmapViewOfSection", "GetSystemInfo", "GetNativeSystemInfo", "GetCurrentProcessId",
    "IsDBCSLeadByte", "PortIn", "PortOut", "DescriptorWrite", "CallEntry",
}


def run(sim, machine, calls, extra):
    args = [sim, machine] + extra + calls
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    lines = []
    for raw in done.stdout.decode("latin-1").splitlines():
        try:
            lines.append(json.loads(raw))
        except ValueError:
            lines.append({"unparsed": raw})
    return done.returncode, lines, done.stderr.decode("latin-1"), args


def operations(lines):
    """The operations of a trace in order, a folded run ({"repeat": N, "count": K}: the N
    operations before it K more times) counting for each operation it stands for."""
    ops = []
    for line in lines:
        if "op" in line:
            ops.extend([line] * int(line.get("count", 1)))
        elif "repeat" in line:
            ops.extend(ops[len(ops) - int(line["repeat"]):] * int(line["count"]))
    return ops


def check_run(lines, status, baseline, k):
    problems = []
    if status != 0:
        problems.append("exit status %d" % status)
    results = [line for line in lines if "call" in line]
    if len(results) != CALLS_PER_RUN:
        problems.append("%d result lines for %d calls" % (len(results), CALLS_PER_RUN))
    balance = [line["balance"] for line in lines if "balance" in line]
    if len(balance) != 1:
        problems.append("no balance line")
    else:
        held = {kind: value for kind, value in balance[0].items() if value != 0}
        missing = [kind for kind in BALANCE_KINDS if kind not in balance[0]]
        if held or missing:
            problems.append("balance not zero: %s" % (held or {"missing": missing}))
    ops = operations(lines)
    names = [op["op"] for op in ops]
    expected = [op["op"] for op in baseline[:k]]
    if names[:k] != expected:
        problems.append("the operations before the fault differ from the first run: %s, expected %s"
                        % (names[:k], expected))
    injected = [i + 1 for i, op in enumerate(ops) if op.get("injected") is True]
    if injected and injected != [k]:
        problems.append("operations %s marked injected, expected only %d" % (injected, k))
    return problems, bool(injected)


def sweep_export(sim, machine, export):
    """(operations, faults injected, problems) for one export on one machine."""
    calls = [export] * CALLS_PER_RUN
    status, lines, stderr, args = run(sim, machine, calls, ["--trace", "--balance"])
    if status != 0:
        return 0, 0, ["%s: the run without a fault exits %d: %s" % (" ".join(args), status, stderr.strip())]
    baseline = operations(lines)
    problems = []
    injected_count = 0
    for k in range(1, len(baseline) + 1):
        if baseline[k - 1]["op"] in CANNOT_FAIL:
            continue
        status, lines, stderr, args = run(sim, machine, calls, ["--trace", "--balance", "--fail-at", str(k)])
        found, injected = check_run(lines, status, baseline, k)
        if not injected:
            found.append("operation %d (%s) did not fail" % (k, baseline[k - 1]["op"]))
        injected_count += injected
        for problem in found:
            problems.append("%s: %s%s" % (" ".join(args), problem, (" (" + stderr.strip() + ")") if stderr.strip() else ""))
    return len(baseline), injected_count, problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--sim", required=True, help="the vornel-sim program")
    parser.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1))
    parser.add_argument("--exports", nargs="*", default=EXPORTS)
    parser.add_argument("machines", nargs="+")
    options = parser.parse_args()

    work = [(machine, export) for machine in options.machines for export in options.exports]
    total_operations = total_injected = 0
    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs) as pool:
        futures = {pool.submit(sweep_export, options.sim, m, e): (m, e) for m, e in work}
        results = {}
        for future in concurrent.futures.as_completed(futures):
            results[futures[future]] = future.result()
    for machine, export in work:
        operations, injected, problems = results[(machine, export)]
        total_operations += operations
        total_injected += injected
        print("%-22s %-22s %5d operations, %5d faults injected" % (os.path.basename(machine), export, operations, injected))
        failures.extend(problems)
    print("swept %d fault points (every operation that can fail, of %d operations) over %d exports and %d machines"
          % (total_injected, total_operations, len(options.exports), len(options.machines)))
    for problem in failures[:50]:
        print("FAIL " + problem, file=sys.stderr)
    if len(failures) > 50:
        print("... and %d more" % (len(failures) - 50), file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
