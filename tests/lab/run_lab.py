#!/usr/bin/env python3
"""The machine lab: boots Debian's own kernel on emulated machines with real controllers,
runs libvornel.so inside them, and checks its answers against what each machine was built
with (tests/lab/machines/*.json).

    tests/lab/run_lab.py [--build build/linux] [--accel auto|kvm|tcg] [--jobs N]
                         [--report FILE] [--fetch-only] [MACHINE...]

The kernel image comes from Debian's archive (apt-get download, never installed), unpacked
into build/lab-cache. Each boot runs in a temporary directory of its own; every emulator
started is stopped by its PID on every path, a timeout included. A machine that cannot boot
is a failure. A check that a machine file marks as an expected failure must fail: when it
passes, the run fails too, so the marker is taken away once the library is mended.
"""
import argparse
import concurrent.futures
import fcntl
import hashlib
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

LAB = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(LAB))
sys.path.insert(0, os.path.join(ROOT, "tests", "matrix"))
import stability_matrix  # noqa: E402  the identity matrix's names, comparison and README table
MODULES = ["ahci", "ata_piix", "sd_mod", "nvme", "virtio_blk", "virtio_net", "virtio_pci", "e1000",
           "usbnet", "cdc_ether", "xhci_pci", "usb_storage", "sdhci_pci", "mmc_block", "mac80211_hwsim", "bridge", "dummy"]
# The dummy driver makes one interface when loaded unless told otherwise; machines that want
# one make it themselves.
PARAMETERS = {"dummy": ["numdummies=0"]}
# Loaded after the other devices are there; the radio makes RADIO_LINKS links (init.sh).
LAST_MODULES = {"mac80211_hwsim"}
ZEROS = "0" * 30
PLACEHOLDER = "LimitsOfAuthority"


def log(text):
    print(text, flush=True)


# ---- the kernel ----------------------------------------------------------------------------

def run(command, **options):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, **options)


def kernel_package():
    """The image package Debian's linux-image-amd64 depends on, as apt offers it here."""
    depends = run(["apt-cache", "depends", "linux-image-amd64"]).stdout
    for line in depends.splitlines():
        name = line.split(":", 1)[-1].strip()
        if line.strip().startswith("Depends:") and name.startswith("linux-image-") and name.endswith("-amd64"):
            return name
    raise RuntimeError("apt offers no linux-image-amd64 (apt-get update first)")


def fetch_kernel(cache):
    """vmlinuz and the module tree of the cached kernel, fetched and unpacked when missing."""
    tree = os.path.join(cache, "kernel")
    stamp = os.path.join(tree, "release")
    if not os.path.exists(stamp):
        downloads = tempfile.mkdtemp(prefix="download-", dir=cache)
        try:
            os.chmod(downloads, 0o777)  # apt's download user writes here
            try:
                run(["apt-get", "download", "-q", kernel_package()], cwd=downloads)
            except (RuntimeError, subprocess.CalledProcessError):
                # Package lists that are missing or older than the archive: read them anew.
                run(["apt-get", "update", "-qq"])
                run(["apt-get", "download", "-q", kernel_package()], cwd=downloads)
            debs = [f for f in os.listdir(downloads) if f.endswith(".deb")]
            unpacked = tree + ".new"
            shutil.rmtree(unpacked, ignore_errors=True)
            run(["dpkg-deb", "-x", os.path.join(downloads, debs[0]), unpacked])
            release = os.listdir(os.path.join(unpacked, "lib", "modules"))[0]
            run(["depmod", "-b", unpacked, release])
            with open(os.path.join(unpacked, "release"), "w") as out:
                out.write(release + "\n")
            shutil.rmtree(tree, ignore_errors=True)
            os.rename(unpacked, tree)
        finally:
            shutil.rmtree(downloads, ignore_errors=True)
    release = open(stamp).read().strip()
    return os.path.join(tree, "boot", "vmlinuz-" + release), os.path.join(tree, "lib", "modules", release)


def module_order(modules_dir, wanted):
    """The module files for `wanted` and everything they need, each after what it needs."""
    depends = {}
    by_name = {}
    with open(os.path.join(modules_dir, "modules.dep")) as dep:
        for line in dep:
            path, _, needs = line.partition(":")
            depends[path] = needs.split()
            by_name[os.path.basename(path).split(".ko")[0].replace("-", "_")] = path
    builtin = set()
    with open(os.path.join(modules_dir, "modules.builtin")) as lines:
        for line in lines:
            builtin.add(os.path.basename(line.strip()).split(".ko")[0].replace("-", "_"))
    order = []

    def visit(path):
        if path in order:
            return
        for need in reversed(depends.get(path, [])):
            visit(need)
        order.append(path)

    for name in wanted:
        if name in by_name:
            visit(by_name[name])
        elif name not in builtin:
            raise RuntimeError("the kernel has no module " + name)
    return order


# ---- the initramfs -------------------------------------------------------------------------

def build_guest_programs(build, cache):
    """The lab's host (C, loads the library by path) and drive probe (over the backend)."""
    host = os.path.join(cache, "lab_host")
    run(["cc", "-O2", "-Wall", "-Wextra", "-I", os.path.join(ROOT, "include"), "-o", host,
         os.path.join(LAB, "lab_host.c"), "-ldl"])
    drive = os.path.join(cache, "lab_drive")
    run(["c++", "-std=c++17", "-O1", "-Wall", "-Wextra", "-I", os.path.join(ROOT, "src"),
         "-I", os.path.join(ROOT, "include"), "-o", drive, os.path.join(LAB, "lab_drive.cpp"),
         os.path.join(build, "libvornel_linux_core.a"), "-ldl", "-lpthread"])
    return [host, drive]


def shared_objects(binaries):
    """Every shared object ldd names for the binaries, the loader included."""
    found = set()
    for binary in binaries:
        for line in run(["ldd", binary]).stdout.splitlines():
            parts = line.split()
            for part in parts:
                if part.startswith("/"):
                    found.add(part)
    return sorted(found)


def build_base(build, cache, modules_dir):
    """The part of the initramfs every machine shares, as a newc archive."""
    stage = os.path.join(cache, "initramfs")
    shutil.rmtree(stage, ignore_errors=True)
    for folder in ["bin", "lab/bin", "lab/modules", "etc", "proc", "sys", "dev", "tmp", "run"]:
        os.makedirs(os.path.join(stage, folder))
    busybox = shutil.which("busybox") or "/bin/busybox"
    shutil.copy(busybox, os.path.join(stage, "bin", "busybox"))
    applets = run([busybox, "--list"]).stdout.split()
    for applet in set(applets) - {"busybox"}:
        os.symlink("busybox", os.path.join(stage, "bin", applet))
    shutil.copy(os.path.join(LAB, "init.sh"), os.path.join(stage, "init"))
    os.chmod(os.path.join(stage, "init"), 0o755)
    with open(os.path.join(stage, "etc", "passwd"), "w") as out:
        out.write("root:x:0:0:root:/:/bin/sh\nnobody:x:65534:65534:nobody:/nonexistent:/bin/false\n")
    with open(os.path.join(stage, "etc", "group"), "w") as out:
        out.write("root:x:0:\nnogroup:x:65534:\n")

    programs = build_guest_programs(build, cache) + [
        os.path.join(build, "vornel"), os.path.join(build, "vornel_linux_host")]
    library = os.path.join(build, "libvornel.so")
    # Without their debugging sections: the guest unpacks every byte at each boot.
    for program in programs:
        run(["strip", "--strip-debug", "-o", os.path.join(stage, "lab", "bin", os.path.basename(program)), program])
    run(["strip", "--strip-debug", "-o", os.path.join(stage, "lab", "bin", "libvornel.so"), os.path.realpath(library)])
    for shared in shared_objects(programs + [library]):
        target = os.path.join(stage, shared.lstrip("/"))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy(os.path.realpath(shared), target)

    # The simulated radio's module is loaded last, once every other link is there (init.sh), so
    # its links always take the last interface indexes: USB links appear a moment after their
    # modules load, and the kernel hands indexes out in the order links appear.
    order = module_order(modules_dir, MODULES)
    with open(os.path.join(stage, "lab", "modules.order"), "w") as out, \
            open(os.path.join(stage, "lab", "modules.last"), "w") as last:
        for path in order:
            shutil.copy(os.path.join(modules_dir, path), os.path.join(stage, "lab", "modules", os.path.basename(path)))
            name = os.path.basename(path).split(".ko")[0].replace("-", "_")
            (last if name in LAST_MODULES else out).write(
                " ".join([os.path.basename(path)] + PARAMETERS.get(name, [])) + "\n")
    archive = os.path.join(cache, "base.cpio")
    pack(stage, archive)
    return archive


def pack(stage, archive):
    names = run(["find", "."], cwd=stage).stdout
    with open(archive, "wb") as out:
        subprocess.run(["cpio", "--quiet", "-o", "-H", "newc", "-R", "0:0"], cwd=stage, input=names.encode(),
                       stdout=out, check=True)


def shell_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def boot_arguments(machine, index):
    """The emulator's arguments for one boot: a later boot may leave devices out (second_boot's
    "without" names their values; each goes with the option before it), so that two boots show
    the machine with and without a card or a stick."""
    dropped = machine.get("second_boot", {}).get("without", []) if index > 0 else []
    arguments = list(machine["qemu"])
    for value in dropped:
        at = arguments.index(value)
        del arguments[at - 1:at + 1]
    return arguments


def machine_archive(machine, base, modules_dir, folder, index=0):
    """The base archive with the machine's settings appended (the kernel reads both)."""
    wait = dict(machine.get("wait", {}))
    if index > 0:
        wait.update(machine.get("second_boot", {}).get("wait", {}))
    stage = os.path.join(folder, "stage")
    os.makedirs(os.path.join(stage, "lab"))
    settings = {
        "HOST_NAME": machine["host_name"],
        "COMPUTER_NAME": machine["facts"].get("computer_name", ""),
        "BIOS_DATE": machine["facts"].get("bios_date", ""),
        "HOSTS_LINES": "\n".join(["127.0.0.1 localhost"] + machine.get("hosts", [])),
        "ADDRESSES": "\n".join(" ".join(pair) for pair in machine.get("addresses", [])),
        "HOTPLUG_ADDRESSES": "\n".join(" ".join(pair) for pair in machine.get("hotplug_addresses", [])),
        "DISKS": str(wait.get("disks", 0)),
        "LINKS": str(wait.get("links", 0)),
        "FIRST_DISKS": str(machine.get("second_boot", {}).get("first_disks", machine.get("first_disks", 0))
                           if index > 0 else machine.get("first_disks", 0)),
        "BRIDGE": " ".join(machine.get("bridge", [])),
        "DUMMY": " ".join(machine.get("dummy", [])),
        "STEPS": " ".join(machine["steps"]),
        "FACTS_FILE": "yes" if machine.get("facts_file", True) else "no",
    }
    with open(os.path.join(stage, "lab", "machine.sh"), "w") as out:
        for key, value in settings.items():
            out.write("%s=%s\n" % (key, shell_quote(value)))
    first = machine.get("load_first", {})
    if first:
        with open(os.path.join(stage, "lab", "modules.first"), "w") as out:
            for path in module_order(modules_dir, list(first)):
                name = os.path.basename(path).split(".ko")[0].replace("-", "_")
                out.write(" ".join([os.path.basename(path)] + first.get(name, [])) + "\n")
    extra = os.path.join(folder, "machine.cpio")
    pack(stage, extra)
    archive = os.path.join(folder, "initramfs.cpio")
    with open(archive, "wb") as out:
        for part in (base, extra):
            with open(part, "rb") as piece:
                shutil.copyfileobj(piece, out)
    return archive


# ---- booting -------------------------------------------------------------------------------

def kvm_works(kernel):
    """Whether KVM runs a guest here: /dev/kvm answers its API version query
    (KVM_GET_API_VERSION is 12), and the kernel, booted with it, prints its banner within
    10 s. (A /dev/kvm that answers can still run no guest: nested virtualisation that stops
    at the first protected-mode instruction.)"""
    try:
        fd = os.open("/dev/kvm", os.O_RDWR | os.O_CLOEXEC)
    except OSError:
        return False
    try:
        if fcntl.ioctl(fd, 0xAE00) != 12:
            return False
    except OSError:
        return False
    finally:
        os.close(fd)
    probe = subprocess.Popen(["qemu-system-x86_64", "-nodefaults", "-no-user-config", "-display", "none",
                              "-serial", "stdio", "-m", "256", "-no-reboot", "-accel", "kvm", "-kernel", kernel,
                              "-append", "console=ttyS0 earlyprintk=ttyS0 panic=-1"],
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             start_new_session=True)
    lines = []
    reader = threading.Thread(target=read_console, args=(probe, lines), daemon=True)
    reader.start()
    deadline = time.monotonic() + 10
    try:
        while time.monotonic() < deadline and reader.is_alive():
            if any(line.startswith("Linux version") or "] Linux version" in line for line in lines):
                return True
            time.sleep(0.05)
        return False
    finally:
        stop(probe)


class Boot:
    """One boot of a machine: its console lines, blocks and timing."""

    def __init__(self, name):
        self.name = name
        self.lines = []
        self.blocks = []       # (name, [lines], status)
        self.seconds = None    # until the guest said it booted
        self.total = None
        self.error = None

    def block(self, name):
        return [b for b in self.blocks if b[0] == name]

    def answers(self, block_index=0):
        """{label: {export: bytes}} of the n-th answers block."""
        found = {}
        blocks = self.block("answers")
        if block_index >= len(blocks):
            return found
        for line in blocks[block_index][1]:
            if line.startswith("@lab answers "):
                record = json.loads(line[len("@lab answers "):])
                found[record["label"]] = {k: bytes.fromhex(v) for k, v in record["answers"].items()}
        return found

    def served(self):
        found = {}
        for line in (l for b in self.block("served") for l in b[1]):
            if line.startswith("@lab answers "):
                record = json.loads(line[len("@lab answers "):])
                if record["label"] in ("before", "during", "after"):
                    found[record["label"]] = {k: bytes.fromhex(v) for k, v in record["answers"].items()}
        return found

    def drive(self):
        found = {}
        for line in self.lines:
            if line.startswith("@lab drive "):
                record = json.loads(line[len("@lab drive "):])
                found[record["method"]] = {
                    "result": record["result"],
                    **{k: bytes.fromhex(record[k]).decode("latin-1") for k in ("serial", "model", "revision")}}
        return found


def monitor_command(path, commands):
    """Sends human monitor commands over the emulator's monitor socket, one at a time."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as monitor:
        monitor.settimeout(10)
        monitor.connect(path)
        reply = b""

        def until_prompt():
            nonlocal reply
            while not reply.endswith(b"(qemu) "):
                chunk = monitor.recv(4096)
                if not chunk:
                    break
                reply += chunk

        until_prompt()
        for command in commands:
            reply = b""
            monitor.sendall(command.encode() + b"\n")
            until_prompt()
            text = reply.decode(errors="replace")
            if "Error" in text or "error" in text.lower().split("\n", 1)[-1]:
                raise RuntimeError("monitor: %s: %s" % (command, text.strip()))


def boot(machine, kernel, modules_dir, base, accel, timeout, index):
    name = machine["name"]
    result = Boot(name)
    folder = tempfile.mkdtemp(prefix="vornel-lab-%s-" % name)
    process = None
    try:
        for disk, size in machine.get("images", {}).items():
            with open(os.path.join(folder, disk + ".img"), "wb") as image:
                image.truncate(parse_size(size))
        initramfs = machine_archive(machine, base, modules_dir, folder, index)
        monitor = os.path.join(folder, "monitor")
        # A later boot may leave devices out ("without": the arguments to drop), so that two
        # boots show a machine with and without a card or a stick.
        arguments = [a.replace("{tmp}", folder) for a in boot_arguments(machine, index)]
        command = ["qemu-system-x86_64", "-nodefaults", "-no-user-config", "-display", "none",
                   "-serial", "stdio", "-monitor", "unix:%s,server=on,wait=off" % monitor,
                   "-m", str(machine.get("memory", 512)), "-smp", "1", "-no-reboot",
                   "-accel", accel, "-kernel", kernel, "-initrd", initramfs,
                   "-append", "console=ttyS0 loglevel=1 panic=-1 rdinit=/init"] + arguments
        started = time.monotonic()
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, cwd=folder, start_new_session=True)
        errors = []
        threading.Thread(target=lambda: errors.extend(process.stderr), daemon=True).start()
        deadline = started + timeout
        lines = []
        reader = threading.Thread(target=read_console, args=(process, lines), daemon=True)
        reader.start()
        current = None
        seen = 0
        while True:
            if seen < len(lines):
                line = lines[seen]
                seen += 1
                result.lines.append(line)
                if line.startswith("@lab booted "):
                    result.seconds = time.monotonic() - started
                elif line.startswith("@lab begin "):
                    current = (line.split()[2], [])
                elif line.startswith("@lab end ") and current is not None:
                    result.blocks.append((current[0], current[1], line.split("status=")[-1]))
                    current = None
                elif current is not None:
                    current[1].append(line)
                if line.startswith("@lab request "):
                    what = line.split()[2]
                    monitor_command(monitor, machine["monitor"][what])
                if line.startswith("@lab error "):
                    result.error = line[len("@lab error "):]
                continue
            if not reader.is_alive() and seen >= len(lines):
                break
            if time.monotonic() > deadline:
                result.error = "no power-off within %d s" % timeout
                break
            time.sleep(0.02)
        result.total = time.monotonic() - started
        if result.error is None and result.seconds is None:
            tail = b"".join(errors).decode(errors="replace").strip()
            result.error = "did not boot: " + (tail or "\n".join(result.lines[-5:]) or "no output")
        if result.error is None and not any(l.startswith("@lab done") for l in result.lines):
            result.error = "stopped before its steps were done: " + "\n".join(result.lines[-5:])
    except (OSError, RuntimeError, subprocess.CalledProcessError) as failure:
        result.error = str(failure)
    finally:
        if process is not None:
            stop(process)
        shutil.rmtree(folder, ignore_errors=True)
    return result


def read_console(process, lines):
    for raw in process.stdout:
        lines.append(raw.decode("latin-1").rstrip("\r\n").lstrip("\r"))


def stop(process):
    """Stops the emulator by its PID; the console pipe ends with it."""
    if process.poll() is None:
        try:
            os.kill(process.pid, signal.SIGTERM)
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            os.kill(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    process.wait()
    for stream in (process.stdout, process.stderr):
        if stream is not None:
            stream.close()


def parse_size(text):
    units = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    return int(text[:-1]) * units[text[-1]] if text[-1] in units else int(text)


# ---- checks --------------------------------------------------------------------------------

def md5_hex(text):
    return hashlib.md5(text.encode("latin-1")).hexdigest().upper()


def machine_code_of(text):
    digest = hashlib.md5(text.encode("latin-1")).digest()
    return digest.split(b"\0", 1)[0]


def pieces(summary):
    """The six labelled pieces of a summary text."""
    found = {}
    text = summary.decode("latin-1")
    labels = ["BIOS", "HDD", "MAC", "PI", "VOL", "VOLNAME"]
    for i, label in enumerate(labels):
        start = text.find(label + ":") + len(label) + 1
        end = text.find("," + labels[i + 1] + ":") if i + 1 < len(labels) else len(text)
        found[label] = text[start:end]
    return found


def hyphen_form(mac):
    return mac.upper().replace(":", "-")


def checks_of(machine, boots):
    """(name, passed, detail) for every check the machine's facts call for."""
    facts = machine["facts"]
    results = []

    def check(name, passed, detail=""):
        results.append((name, bool(passed), detail))

    first = boots[0]
    answers = first.answers()
    root, nobody = answers.get("root"), answers.get("nobody")
    if root is None or nobody is None:
        check("answers as root and as uid 65534", False, "the host printed no answers")
        return results

    def text(answer, export):
        return answer[export].decode("latin-1")

    check("aliases answer as their exports",
          all(root[n] == root[n.replace("_C_", "_")] for n in root if "_C_" in n and "GUID" not in n))
    if "computer_name" in facts:
        check("computer name", text(root, "DLL_VN_GetComputerName") == facts["computer_name"],
              text(root, "DLL_VN_GetComputerName"))
    if "bios_date" in facts:
        month, day, year = facts["bios_date"].split("/")
        check("BIOS date", text(root, "DLL_VN_GetBiosDate") == year + month + day, text(root, "DLL_VN_GetBiosDate"))
    bios = facts.get("bios_serial")
    expected_bios = bios if bios else ZEROS
    for who, answer in (("root", root), ("uid 65534", nobody)):
        got = text(answer, "DLL_VN_GetBIOSSerial")
        check("BIOS serial as %s" % who, got == expected_bios, got)
    summary = pieces(root["DLL_VN_GetVornel"])
    check("summary BIOS piece is the digest of the BIOS serial", summary["BIOS"] == md5_hex(expected_bios),
          summary["BIOS"])
    if bios or facts.get("firmware_area") == "read":
        # The BIOS serial decides the machine code (the zeros too, from an area that was read).
        got = root["DLL_VN_GetMachineCode"]
        check("machine code as root is the digest of the BIOS serial", got == machine_code_of(expected_bios), got.hex())
    if machine.get("facts_file", True):
        check("root and uid 65534 give the same bytes (the GUID aside)",
              not differing(root, nobody), ", ".join(differing(root, nobody)))
    else:
        # Without the facts file root writes, the firmware area root read is out of reach of
        # other users: their machine code comes from the disk serial, all else is root's.
        check("without the facts file only uid 65534's machine code differs, from the disk serial",
              differing(root, nobody) == ["DLL_VN_GetMachineCode"] and facts.get("disk0") is not None and
              nobody["DLL_VN_GetMachineCode"] == machine_code_of(facts["disk0"]["serial"]),
              ", ".join(differing(root, nobody)))

    disk = facts.get("disk0")
    if disk:
        for who, answer in (("root", root), ("uid 65534", nobody)):
            got = text(answer, "DLL_VN_GetHDDInfo")
            check("disk serial as %s is the first fixed disk's" % who, got == disk["serial"], got)
        check("summary HDD piece is the digest of the disk serial", summary["HDD"] == md5_hex(disk["serial"]),
              summary["HDD"])
        check("hardware record's disk serial", root["DLL_VN_GetHardware.hdd"] == root["DLL_VN_GetHDDInfo"])
        storage = first.drive().get("storage")
        if storage is not None:
            # The drive methods open PhysicalDrive0 themselves: the first fixed disk.
            check("PhysicalDrive0's storage descriptor is the first fixed disk's", storage["serial"] == disk["serial"],
                  storage["serial"])
    check("summary names drive C", summary["PI"].startswith("C,"), summary["PI"])
    check("hardware record's summary", root["DLL_VN_GetHardware.summary"] == root["DLL_VN_GetVornel"])

    smart = facts.get("smart")
    if smart:
        drive = first.drive().get("smart")
        check("SMART identify answers as root", drive is not None and drive["result"] == 1,
              drive and drive["result"])
        if drive:
            for field in ("serial", "model", "revision"):
                check("SMART identify %s" % field, drive[field].strip() == smart[field], repr(drive[field]))
        legacy = [json.loads(line[len("@lab hdio "):]) for line in first.lines if line.startswith("@lab hdio ")]
        check("HDIO_GET_IDENTITY in drive order is the pass-through's record",
              legacy and all(disk["same"] for disk in legacy), legacy)
        commands = "\n".join(line for b in first.block("kernel_commands") for line in b[1])
        check("the kernel saw ATA PASS-THROUGH(16) IDENTIFY DEVICE",
              "85 08 0e 00 00 00 01 00 00 00 00 00 00 00 ec 00" in commands.lower(), commands.strip()[:200])

    net = facts.get("network")
    if net:
        colon = ";".join(m.upper() for m in net["physical"])
        for flags in ("0x00", "0x01", "0xF7", "0xFF"):
            got = text(root, "DLL_VN_GetMACInfo:" + flags)
            check("MAC list %s is the snapshot's physical adapters" % flags, got == colon, got)
        check("hardware record's MAC list", text(root, "DLL_VN_GetHardware.mac") == colon,
              text(root, "DLL_VN_GetHardware.mac"))
        check("summary MAC piece", summary["MAC"] == net["connected"].upper(), summary["MAC"])
        got = text(root, "DLL_VN_GetMACAddressNetBios")
        check("identifying MAC is the snapshot's connected adapter", got == net["connected"].upper(), got)
        got = text(root, "DLL_VN_GetLocalIP")
        check("local IP is the connected adapter's address", got == net["local_ip"], got)
        down = first.answers(1).get("root")
        if "flags_links_down" in net:
            if down is None:
                check("answers with every link down", False, "no second answers block")
            else:
                for flags, macs in net["flags_links_down"].items():
                    got = text(down, "DLL_VN_GetMACInfo:" + flags)
                    want = "".join(m.lower().replace(":", "-") + ";" for m in macs) or PLACEHOLDER
                    check("links down: MAC list %s" % flags, got == want, got)
                got = text(down, "DLL_VN_GetMACAddressNetBios")
                check("links down: identifying MAC", got == hyphen_form(net["identifying_links_down"]), got)

    if "local_ip" in facts:
        for who, answer in (("root", root), ("uid 65534", nobody)):
            got = text(answer, "DLL_VN_GetLocalIP")
            check("local IP as %s is an address of an interface" % who, got == facts["local_ip"], got)

    guids = [text(a, "DLL_VN_GetGUID") for a in (root, nobody)]
    check("GUIDs are new", len(set(guids)) == 2 and all(len(g) == 38 for g in guids), " ".join(guids))
    system = first.block("system_checks")
    if system:
        check("the system facts host passes", system[0][2] == "0", "\n".join(system[0][1][-5:]))

    if len(boots) > 1:
        again = boots[1].answers().get("root")
        changed = differing(root, again) if again else ["no answers"]
        second = machine.get("second_boot", {}).get("shows", "after a reboot")
        check("every answer but the GUID is the same %s" % second, not changed, describe(changed, root, again))

    hotplug = machine.get("hotplug")
    if hotplug:
        served = first.served()
        check("the calling host answered before, during and after", set(served) == {"before", "during", "after"},
              ", ".join(served))
        if set(served) == {"before", "during", "after"}:
            changed = differing(served["before"], served["during"]) + differing(served["during"], served["after"])
            check("a host that keeps calling sees no change while devices come and go", not changed,
                  describe(sorted(set(changed)), served["before"], served["during"]))
        fresh = [a.get("root") for a in (first.answers(0), first.answers(1), first.answers(2))]
        if all(fresh):
            # The MAC lists follow the adapters, as on Windows; the identity does not.
            plugged = differing(fresh[0], fresh[1], IDENTITY)
            check("a new host's identity with the stick and the NIC in is the one without them", not plugged,
                  describe(plugged, fresh[0], fresh[1]))
            check("after removal a new host answers as before", not differing(fresh[0], fresh[2]),
                  describe(differing(fresh[0], fresh[2]), fresh[0], fresh[2]))
    return results


# ---- the identity matrix's lab rows -------------------------------------------------------

def matrix_readings(answers):
    """A lab host's answers in the identity matrix's names (tests/matrix/stability_matrix.py)."""
    text = "\n".join("%s %d %s" % (name, len(value), value.hex()) for name, value in sorted(answers.items()))
    return stability_matrix.parse_host_answers(text)


def matrix_rows(machines, boots):
    """Each lab event as (event, answers before, answers after), from the machines that show it."""
    events = []
    for machine in machines:
        runs = [boots[machine["name"]][i] for i in range(machine.get("boots", 1))]
        if any(r.error for r in runs):
            continue
        for event in machine.get("matrix", []):
            first = runs[0]
            if event["from"] == "second boot":
                pair = (first.answers().get("root"), runs[1].answers().get("root"))
                if machine.get("second_boot", {}).get("without"):
                    pair = pair[::-1]  # the event puts in what the second boot left out
            elif event["from"] == "root and uid 65534":
                answers = first.answers()
                pair = (answers.get("root"), answers.get("nobody"))
            elif event["from"] == "new host while plugged":
                pair = (first.answers(0).get("root"), first.answers(1).get("root"))
            elif event["from"] == "calling host while plugged":
                served = first.served()
                pair = (served.get("before"), served.get("during"))
            else:
                raise ValueError("%s: unknown matrix reading %r" % (machine["name"], event["from"]))
            if pair[0] and pair[1]:
                events.append((event["event"], matrix_readings(pair[0]), matrix_readings(pair[1])))
    return [(event, stability_matrix.linux_changed(before, after)) for event, before, after in events]


# The answers a host stores as the machine's identity.
IDENTITY = {"DLL_VN_GetVornel", "DLL_VN_GetHDDInfo", "DLL_VN_GetBIOSSerial", "DLL_VN_GetMachineCode",
            "DLL_VN_GetMACAddressNetBios", "DLL_VN_GetHardware.summary", "DLL_VN_GetHardware.hdd"}


def differing(one, other, only=None):
    return sorted(k for k in set(one) | set(other)
                  if "GUID" not in k and (only is None or k in only) and one.get(k) != other.get(k))


def describe(names, one, other):
    if not names or one is None or other is None:
        return ", ".join(names)
    shown = []
    for name in names[:6]:
        shown.append("%s: %r -> %r" % (name, one.get(name, b"").decode("latin-1")[:160],
                                       other.get(name, b"").decode("latin-1")[:160]))
    return "; ".join(shown)


# ---- the run -------------------------------------------------------------------------------

def load_machines(names):
    folder = os.path.join(LAB, "machines")
    machines = []
    for file in sorted(os.listdir(folder)):
        if not file.endswith(".json"):
            continue
        name = file[:-5]
        if names and name not in names and name.split("-")[0] not in names:
            continue
        with open(os.path.join(folder, file)) as data:
            machine = json.load(data)
        machine["name"] = name
        machines.append(machine)
    return machines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "linux"))
    parser.add_argument("--accel", choices=["auto", "kvm", "tcg"], default="auto")
    parser.add_argument("--jobs", type=int, default=0)
    parser.add_argument("--report", help="write every machine's answers, sources and checks here")
    parser.add_argument("--fetch-only", action="store_true", help="fetch the kernel when missing, and stop")
    parser.add_argument("--matrix", metavar="README",
                        help="check the identity matrix's lab rows against this README's table")
    parser.add_argument("machines", nargs="*")
    options = parser.parse_args()

    build = os.path.abspath(options.build)
    cache = os.path.join(os.path.dirname(build), "lab-cache")
    os.makedirs(cache, exist_ok=True)
    if shutil.which("qemu-system-x86_64") is None:
        log("lab: FAILED: no qemu-system-x86_64 (Debian package qemu-system-x86)")
        return 1
    try:
        kernel, modules_dir = fetch_kernel(cache)
        if options.fetch_only:
            log("lab: kernel %s" % kernel)
            return 0
        base = build_base(build, cache, modules_dir)
    except (OSError, RuntimeError, subprocess.CalledProcessError) as failure:
        detail = getattr(failure, "stderr", "") or ""
        log("lab: FAILED: cannot set up the lab: %s %s" % (failure, detail.strip()))
        return 1
    accel = options.accel if options.accel != "auto" else ("kvm" if kvm_works(kernel) else "tcg")
    machines = load_machines(options.machines)
    if not machines:
        log("lab: FAILED: no machine matches %s" % " ".join(options.machines))
        return 1
    timeout = 120 if accel == "kvm" else 300
    jobs = options.jobs or min(len(machines), 2 * len(os.sched_getaffinity(0)))
    log("lab: %d machines, %s, kernel %s, %d at a time" % (len(machines), accel, os.path.basename(kernel), jobs))

    work = [(m, i) for m in machines for i in range(m.get("boots", 1))]
    boots = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = {pool.submit(boot, m, kernel, modules_dir, base, accel, timeout, i): (m["name"], i) for m, i in work}
        for future in concurrent.futures.as_completed(futures):
            name, i = futures[future]
            boots.setdefault(name, {})[i] = future.result()

    failures = 0
    report = []
    for machine in machines:
        runs = [boots[machine["name"]][i] for i in range(machine.get("boots", 1))]
        broken = [r for r in runs if r.error]
        times = ", ".join("%.1f s" % r.seconds if r.seconds else "-" for r in runs)
        if broken:
            failures += 1
            log("lab: %-30s FAILED to run (boot %s): %s" % (machine["name"], times, broken[0].error))
            report.append({"machine": machine["name"], "error": broken[0].error, "console": broken[0].lines[-40:]})
            continue
        marked = machine.get("expected_failures", {})
        results = checks_of(machine, runs)
        passed = sum(1 for name, ok, _ in results if ok and name not in marked)
        lines = []
        bad = 0
        expected = 0
        for name, ok, detail in results:
            if name in marked and ok:
                bad += 1
                lines.append("    XPASS %s (marked: %s): take the marker away" % (name, marked[name]))
            elif name in marked:
                expected += 1
                lines.append("    expected failure: %s (%s): %s" % (name, marked[name], detail))
            elif not ok:
                bad += 1
                lines.append("    FAILED %s: %s" % (name, detail))
        unknown = sorted(set(marked) - {name for name, _, _ in results})
        for name in unknown:
            bad += 1
            lines.append("    marker for a check that does not exist: %s" % name)
        failures += 1 if bad else 0
        total = " + ".join("%.1f s" % r.total for r in runs)
        log("lab: %-30s boot %s (run %s): %d passed, %d expected failures%s" % (
            machine["name"], times, total, passed, expected, ", %d FAILED" % bad if bad else ""))
        for line in lines:
            log(line)
        report.append({
            "machine": machine["name"], "boot_seconds": [r.seconds for r in runs],
            "checks": [{"name": n, "passed": ok, "detail": str(d), "marked": marked.get(n)} for n, ok, d in results],
            "explain": [line for r in runs for b in r.block("explain") for line in b[1]],
            "json": [line for r in runs for b in r.block("json") for line in b[1]],
            "sources": [line for r in runs for b in r.block("sources") for line in b[1]],
            "drive": runs[0].drive(),
            "console": [line for r in runs for line in r.lines if not line.startswith("@lab answers ")],
        })
    if options.report:
        with open(options.report, "w") as out:
            json.dump(report, out, indent=1, default=str)
    if options.matrix:
        problems = stability_matrix.check(options.matrix, "lab", matrix_rows(machines, boots),
                                          complete=not options.machines)
        for problem in problems:
            log("lab: identity matrix: FAILED %s" % problem)
        failures += 1 if problems else 0
    log("lab: %d machines, %d failed" % (len(machines), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
