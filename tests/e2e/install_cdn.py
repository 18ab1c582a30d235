#!/usr/bin/env python3
"""Runs a command beside a test CDN serving a fresh package (the installation tests' launcher).

  install_cdn.py --out DIR --pki PKI [--tree-mb MB] [--add SRC=REL]... -- COMMAND...

Makes the package in DIR/package (tests/servers/package.py, profile small), serves it with
tests/servers/cdn.py from DIR/state with the test product's CA, and runs COMMAND with the CDN's
variables (RV_CDN_*); everything started is stopped when the command ends.
"""
import argparse
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SERVERS = os.path.join(HERE, "..", "servers")
sys.path.insert(0, SERVERS)

import package  # noqa: E402
from launch import fresh_dir, parse_with_command  # noqa: E402


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--pki", required=True)
    p.add_argument("--tree-mb", type=float)
    p.add_argument("--add", action="append", default=[])
    a, command = parse_with_command(p)
    out = fresh_dir(a.out)
    pkg = os.path.join(out, "package")
    package.make_package(pkg, profile="small", tree_mb=a.tree_mb, add=a.add)
    return subprocess.call([sys.executable, os.path.join(SERVERS, "cdn.py"), "serve", pkg,
                            "--state", os.path.join(out, "state"), "--pki", a.pki, "--"] + command)


if __name__ == "__main__":
    sys.exit(main())
