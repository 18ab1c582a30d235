#!/usr/bin/env python3
"""Runs a Windows test program with an install drive whose free space the test controls.

  filling_drive.py --harness HARNESS --scratch DIR [--letter r] [--size 16g] -- PROGRAM ARGS...

In a mount namespace of its own (unshare -m, private propagation) a tmpfs of SIZE is mounted on
DIR/drive and the Wine drive LETTER: of a copy of the build's prefix (DIR/prefix) points at it.
The program runs under Wine in that prefix with a wineserver of its own started inside the
namespace: the wineserver opens every file, so it must see the mount. Nothing is mounted on the
host: the mount lives as long as the namespace, which ends with its last process (also when this
launcher is killed). The program gets, besides the harness's environment:

  RV_FILLING_DRIVE      the drive letter with its colon ("R:")
  RV_FILLING_DRIVE_DIR  the tmpfs's folder; `mount -o remount,size=N DIR` (from a native command
                        the program starts, which runs in the namespace) shrinks or grows the drive

A tmpfs uses memory only for what is written, so a large size costs nothing by itself.
Where mounting is not permitted (no root, no namespaces), it prints why and exits with 77, which
ctest reports as a skip (SKIP_RETURN_CODE).
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "servers"))
from launch import parse_with_command  # noqa: E402

SKIP = 77
INSIDE = "RV_FILLING_DRIVE_INSIDE"


def harness_env(harness):
    """The environment the harness gives every Windows program of the build."""
    out = subprocess.run([harness, "env"], check=True, capture_output=True, text=True).stdout
    env = dict(os.environ)
    for line in out.splitlines():
        if line.startswith("export ") and "=" in line:
            key, value = line[len("export "):].split("=", 1)
            env[key] = value.strip("'\"")
    env["LC_ALL"] = "zh_CN.UTF-8"  # as wine-run: code page 936 and UTF-8 file names
    return env


def skip(reason):
    print("filling_drive: skipped: " + reason, flush=True)
    return SKIP


def enter_namespace(argv):
    """Runs this launcher again inside a new mount namespace; its exit status."""
    unshare = shutil.which("unshare")
    if not unshare:
        return skip("no unshare(1) on this machine: a mount namespace cannot be made")
    probe = subprocess.run([unshare, "-m", "--propagation", "private", "true"],
                           capture_output=True, text=True)
    if probe.returncode != 0:
        return skip("no mount namespace permitted here (%s)" % probe.stderr.strip())
    env = dict(os.environ, **{INSIDE: "1"})
    return subprocess.call([unshare, "-m", "--propagation", "private", sys.executable,
                            os.path.abspath(__file__)] + argv, env=env)


def wineserver(env, *args):
    subprocess.run(["wineserver"] + list(args), env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def run_inside(a, program):
    scratch = os.path.abspath(a.scratch)
    drive = os.path.join(scratch, "drive")
    prefix = os.path.join(scratch, "prefix")
    os.makedirs(drive, exist_ok=True)
    mount = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + a.size, "tmpfs", drive],
                           capture_output=True, text=True)
    if mount.returncode != 0:
        return skip("mounting a tmpfs is not permitted here (%s)" % mount.stderr.strip())
    env = harness_env(a.harness)
    if not env.get("DISPLAY"):
        return skip("the harness has no display")  # the GUI tests need its Xvfb
    # The build's prefix, copied: the registry files must not be shared between two servers.
    shutil.rmtree(prefix, ignore_errors=True)
    subprocess.run(["cp", "-a", env["WINEPREFIX"], prefix], check=True)
    letter = os.path.join(prefix, "dosdevices", a.letter.lower() + ":")
    if os.path.lexists(letter):
        os.remove(letter)
    os.symlink(drive, letter)
    env.update(WINEPREFIX=prefix, RV_FILLING_DRIVE=a.letter.upper() + ":",
               RV_FILLING_DRIVE_DIR=drive)
    env.pop(INSIDE, None)

    def clean_up(*_):
        wineserver(env, "-k")
        subprocess.run(["umount", "-l", drive], stderr=subprocess.DEVNULL)
        shutil.rmtree(prefix, ignore_errors=True)

    signal.signal(signal.SIGTERM, lambda *_: (clean_up(), sys.exit(143)))
    try:
        # The server and Wine's own processes start here, detached from ctest's output pipe,
        # which they would otherwise hold open after the test. It outlives its last client by
        # 10 s only: killed with the launcher, nothing of it stays (nor the namespace's mount).
        wineserver(env, "-p10")
        subprocess.run([env["WINELOADER"], "cmd", "/c", "exit", "0"], env=env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        return subprocess.call([env["WINELOADER"]] + program, env=env)
    finally:
        clean_up()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--harness", required=True)
    p.add_argument("--scratch", required=True)
    p.add_argument("--letter", default="r")
    p.add_argument("--size", default="16g")
    argv = sys.argv[1:]
    a, program = parse_with_command(p, argv=argv)
    if os.environ.get(INSIDE) != "1":
        return enter_namespace(argv)
    return run_inside(a, program)


if __name__ == "__main__":
    sys.exit(main())
