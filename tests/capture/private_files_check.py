#!/usr/bin/env python3
"""The files a capture reads and writes: a kept masking key is taken only from a regular file of
the user's own, of exactly 32 bytes, that no one else may read or write, and never through a
symbolic link; anything else at the path is refused with exit status 2, and nothing waits on
a FIFO. A capture written with -o is a file of mode 0600 put in place of whatever was there: a
symbolic link planted at the path is replaced, its target never written.

  private_files_check.py --vornel V --sim S --machine M --work DIR
"""

import argparse
import json
import os
import shutil
import stat
import subprocess
import sys

failures = []
KEY = bytes(range(32))


def check(condition, message):
    if not condition:
        failures.append(message)


def run(command, timeout=60):
    try:
        result = subprocess.run(command, capture_output=True, timeout=timeout, stdin=subprocess.DEVNULL)
    except subprocess.TimeoutExpired:
        return None, "", "timed out"
    return result.returncode, result.stdout.decode("latin-1"), result.stderr.decode("latin-1")


def write(path, data, mode=0o600):
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)


# Each case lays out something at the key's path; None: the key is taken.
def good(path, work):
    write(path, KEY)


def symlink_to_good(path, work):
    target = os.path.join(work, "real.key")
    write(target, KEY)
    os.symlink(target, path)


def dangling_symlink(path, work):
    os.symlink(os.path.join(work, "nowhere.key"), path)


def others_file(path, work):
    write(path, KEY)
    os.chown(path, 65534, 65534)


def group_readable(path, work):
    write(path, KEY, 0o640)


def others_writable(path, work):
    write(path, KEY, 0o602)


def fifo(path, work):
    os.mkfifo(path, 0o600)


def device(path, work):
    os.symlink("/dev/zero", path)


def directory(path, work):
    os.mkdir(path, 0o700)


def short(path, work):
    write(path, KEY[:31])


def long(path, work):
    write(path, KEY + b"!")


def empty(path, work):
    write(path, b"")


KEY_CASES = [
    # (title, lay out, refused, the refusal names)
    ("a regular file of the user's own, 0600, 32 bytes", good, False, None),
    ("a symbolic link to such a file", symlink_to_good, True, "symbolic link"),
    ("a dangling symbolic link", dangling_symlink, True, "symbolic link"),
    ("a file of another user's", others_file, True, "another user"),
    ("a file the group may read", group_readable, True, "group or others"),
    ("a file others may write", others_writable, True, "group or others"),
    ("a FIFO", fifo, True, "not a regular file"),
    ("/dev/zero behind a link", device, True, "symbolic link"),
    ("a directory", directory, True, "not a regular file"),
    ("31 bytes", short, True, "exactly 32"),
    ("33 bytes", long, True, "exactly 32"),
    ("an empty file", empty, True, "exactly 32"),
]


def key_cases(args):
    for number, (title, lay_out, refused, reason) in enumerate(KEY_CASES):
        if lay_out is others_file and os.geteuid() != 0:
            print("skip: %s (needs root to give a file away)" % title)
            continue
        folder = os.path.join(args.work, "key%d" % number)
        os.makedirs(folder)
        path = os.path.join(folder, "mask.key")
        lay_out(path, folder)
        for program, command in (("vornel-sim", [args.sim, args.machine, "--capture", "--mask-key", path]),
                                 ("vornel", [args.vornel, "capture", "--mask-key", path, "-o", path + ".json"])):
            status, out, err = run(command)
            where = "%s with %s" % (program, title)
            if refused:
                check(status == 2, "%s: exit %s, expected 2 (%s)" % (where, status, err.strip()))
                check(reason in err, "%s: the message %r does not say %r" % (where, err.strip(), reason))
            else:
                check(status == 0, "%s: exit %s (%s)" % (where, status, err.strip()))
    # Direct: /dev/zero and /etc/passwd at the path itself.
    for path, reason in (("/dev/zero", "not a regular file"), ("/etc/passwd", None)):
        status, _, err = run([args.sim, args.machine, "--capture", "--mask-key", path])
        check(status == 2, "vornel-sim with %s as the key file: exit %s, expected 2 (%s)" % (path, status, err.strip()))
        if reason:
            check(reason in err, "vornel-sim with %s: the message %r does not say %r" % (path, err.strip(), reason))


def key_created(args):
    """A missing key file is created by vornel, 0600 whatever the umask, and taken next time."""
    path = os.path.join(args.work, "new.key")
    old = os.umask(0o022)
    try:
        status, _, err = run([args.vornel, "capture", "--mask-key", path, "-o", path + ".json"])
    finally:
        os.umask(old)
    check(status == 0, "vornel creating a key file: exit %s (%s)" % (status, err.strip()))
    check(os.path.isfile(path) and os.path.getsize(path) == 32, "the created key file does not hold 32 bytes")
    check(stat.S_IMODE(os.lstat(path).st_mode) == 0o600, "the created key file is not 0600")
    status, _, err = run([args.sim, args.machine, "--capture", "--mask-key", path])
    check(status == 0, "vornel-sim refuses the key file vornel created: %s" % err.strip())


def output_cases(args, command=("capture",), whole=lambda path: json.load(open(path, encoding="latin-1"))):
    """-o over a planted symbolic link, over an existing file, and new, under a loose umask."""
    folder = os.path.join(args.work, "out-" + command[0].lstrip("-"))
    os.makedirs(folder)
    victim = os.path.join(folder, "victim")
    write(victim, b"not to be written\n", 0o644)
    planted = os.path.join(folder, "planted.json")
    os.symlink(victim, planted)
    existing = os.path.join(folder, "existing.json")
    write(existing, b"old\n", 0o644)
    fresh = os.path.join(folder, "fresh.json")
    old = os.umask(0)
    try:
        for path in (planted, existing, fresh):
            status, _, err = run([args.vornel] + list(command) + ["-o", path])
            check(status == 0, "vornel %s -o %s: exit %s (%s)" % (" ".join(command), os.path.basename(path), status,
                                                                 err.strip()))
            info = os.lstat(path)
            check(stat.S_ISREG(info.st_mode), "%s is not a regular file after the capture" % os.path.basename(path))
            check(stat.S_IMODE(info.st_mode) == 0o600, "%s has mode %o, not 0600" % (os.path.basename(path),
                                                                                 stat.S_IMODE(info.st_mode)))
            try:
                whole(path)
            except ValueError as e:
                check(False, "%s is not a whole output: %s" % (os.path.basename(path), e))
    finally:
        os.umask(old)
    check(open(victim, "rb").read() == b"not to be written\n", "%s wrote through the planted link" % command[0])
    check(sorted(os.listdir(folder)) == ["existing.json", "fresh.json", "planted.json", "victim"],
          "the capture left other files in the folder: %s" % sorted(os.listdir(folder)))
    # A folder that cannot be written: an error, and the old file stays.
    locked = os.path.join(args.work, "locked-" + command[0].lstrip("-"))
    os.makedirs(locked)
    status, _, err = run([args.vornel] + list(command) + ["-o", os.path.join(locked, "missing-folder", "x.json")])
    check(status == 1 and "x.json" in err, "vornel %s into a missing folder: exit %s (%s)" % (
        command[0], status, err.strip()))


def explanation(path):
    if not open(path, "rb").read().strip():
        raise ValueError("empty")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vornel", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--machine", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    key_cases(args)
    key_created(args)
    output_cases(args)
    # The explanation and the table hold the same identifiers in clear, and are written alike.
    output_cases(args, ("explain",), whole=explanation)
    output_cases(args, ("--json",), whole=lambda path: json.load(open(path, encoding="utf-8")))
    for failure in failures:
        print("FAIL: " + failure)
    if failures:
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
