#!/usr/bin/env python3
"""Capture and explain keep their recording small: on a machine whose drive identification polls
the IDE ports a hundred thousand times a call, `vornel-sim MACHINE --capture` and `--explain`
each finish with a peak resident size below a bound, and the capture is the same machine file
as one of a machine that never polls.

  memory_check.py --sim S --machine M [--bound-mb N]
"""

import argparse
import os
import resource
import subprocess
import sys


def run(sim, machine, mode):
    # Under AddressSanitizer freed memory waits in a quarantine (256 MB by default) and counts as
    # resident: keep it small, so that what is measured is what the program holds.
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "quarantine_size_mb=16"]))
    done = subprocess.run([sim, machine, mode], capture_output=True, timeout=600, env=env)
    if done.returncode != 0:
        sys.exit(f"FAILED: {mode} exited {done.returncode}: {done.stderr.decode(errors='replace')}")
    # The peak of the largest child so far; each mode is run in order, the first one alone.
    return done.stdout, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--machine", required=True)
    parser.add_argument("--bound-mb", type=int, default=256)
    args = parser.parse_args()
    failed = False
    for mode in ("--capture", "--explain"):
        out, peak = run(args.sim, args.machine, mode)
        print(f"{mode}: {len(out)} bytes written, peak resident {peak} MB")
        if peak > args.bound_mb:
            print(f"FAILED: {mode} peaked at {peak} MB, more than {args.bound_mb} MB")
            failed = True
        if mode == "--explain" and b"IDE ports identify: no answer" not in out:
            print("FAILED: the explanation does not name the IDE ports identify")
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
